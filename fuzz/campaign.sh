#!/usr/bin/env bash
# Runs fuzz targets in libFuzzer's fork mode for a given number of executions each and records
# every run (executions, coverage, corpus, findings, time) in docs/reliability.md, whose totals
# table is then summed again from all the recorded runs.
#
#   fuzz/campaign.sh EXECUTIONS WORKERS TARGET...    e.g. fuzz/campaign.sh 10000000 2 module_loader
#   fuzz/campaign.sh --seed TARGET DIR               only write the target's seeds into DIR
#
# Targets: module_loader effect_loader config_file environment command_line (fuzz/<target>.cpp).
# The fuzz preset must be built (cmake --preset fuzz && cmake --build --preset fuzz).
# The corpora persist in $KALVOR_FUZZ_WORK (default build/fuzz/campaign/<target>), findings land in
# its findings/ folder; nothing is left in /tmp.
set -euo pipefail
[ "${1:-}" = --seed ] && [ $# -eq 3 ] && set -- "$1" "$2" "$(realpath -m "$3")"
cd "$(dirname "$0")/.."
[ $# -ge 3 ] || { sed -n '2,13p' "$0" >&2; exit 2; }

bin=build/fuzz/bin
work=${KALVOR_FUZZ_WORK:-build/fuzz/campaign}
doc=docs/reliability.md
commit=$(git rev-parse --short HEAD)

max_len_of() {
  case $1 in
    module_loader) echo 12288 ;;
    effect_loader) echo 4096 ;;
    config_file) echo 2048 ;;
    environment|command_line) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

seed() {
  local target=$1 dir=$2
  case $target in
    module_loader)
      # Debian's game modules (build.sh installs the packages) and the presentation's own.
      local modules=()
      shopt -s nullglob
      modules=(/usr/share/games/*/*/*.[mM][oO][dD])
      shopt -u nullglob
      for m in build/*/bin/KALVOR.MOD; do [ -f "$m" ] && modules+=("$m") && break; done
      [ ${#modules[@]} -eq 0 ] || python3 fuzz/trim_seeds.py "$dir" "${modules[@]}" 2>/dev/null
      ;;
    effect_loader)
      printf '\x00\x01\x02\x03\x7f\x80\xff\x00' >"$dir/signed.seed"
      printf '\x80\x10\x20\x30\x40\x50\x60\x70\x80\x90' >"$dir/unsigned.seed"
      ;;
    config_file)
      printf '%s\n' "DEFAULT MUSIC SYSTEM = 1" "DEFAULT MUSIC MODE = 0" "SOUNDCARD BASE PORT = 220" \
        "SOUNDCARD IRQ NUMBER = 05" "SOUNDCARD DMA NUMBER = 1" "DEFAULT SAMPLINGRATE = 22222" \
        "SYSTEM COMPATIBILITY = 0" >"$dir/full.cfg"
      printf 'DEFAULT SAMPLINGRATE = 99999\nSOUNDCARD IRQ NUMBER = 77\n' >"$dir/limits.cfg"
      ;;
    environment)
      printf 'PATH=C:\\DOS\0ULTRASND=240,1,1,11,7\0' >"$dir/both.env"
      printf 'ULTRASND=FFFF,255,0,0,0,9\0' >"$dir/edge.env"
      ;;
    command_line)
      printf 'player\0--render\0OUT\0SONG.MOD\0' >"$dir/player.args"
      printf 'intro\0--card\0mono\0--card-port\0240\0--no-ems\0' >"$dir/intro.args"
      ;;
  esac
}

# Folders of fuzzing processes that died (a finding, a timeout): the harness removes its own
# folder when it ends normally.
sweep_dead_folders() {
  local folder pid
  for folder in /dev/shm/kalvor-fuzz-* "${TMPDIR:-/tmp}"/kalvor-fuzz-*; do
    [ -d "$folder" ] || continue
    pid=${folder##*-}
    kill -0 "$pid" 2>/dev/null || rm -rf "$folder"
  done
}

record() {
  local row=$1
  if ! grep -q '<!-- fuzz runs: begin -->' "$doc" 2>/dev/null; then
    echo "$doc has no fuzz run table" >&2
    exit 1
  fi
  flock "$doc" python3 - "$doc" "$row" <<'PY'
import re, sys
path, row = sys.argv[1], sys.argv[2]
text = open(path).read()
runs_end = "<!-- fuzz runs: end -->"
text = text.replace(runs_end, row + "\n" + runs_end)
rows = re.search(r"<!-- fuzz runs: begin -->\n(.*?)" + re.escape(runs_end), text, re.S).group(1)
totals = {}
for line in rows.splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) < 9 or not cells[2].isdigit():
        continue
    t = totals.setdefault(cells[1], [0, 0, 0, 0])
    t[0] += int(cells[2]); t[1] = max(t[1], int(cells[3])); t[2] += int(cells[6]); t[3] += int(cells[7])
table = ["| target | executions | best coverage (edges) | findings | core-seconds |", "|---|---:|---:|---:|---:|"]
for name in sorted(totals):
    e, c, f, s = totals[name]
    table.append(f"| {name} | {e:,} | {c} | {f} | {s:,} |")
text = re.sub(r"(<!-- fuzz totals: begin -->\n).*?(<!-- fuzz totals: end -->)",
              lambda m: m.group(1) + "\n".join(table) + "\n" + m.group(2), text, flags=re.S)
open(path, "w").write(text)
PY
}

if [ "$1" = --seed ]; then
  mkdir -p "$3"
  seed "$2" "$3"
  exit 0
fi
executions=$1 workers=$2
shift 2

for target in "$@"; do
  [ -x "$bin/fuzz_$target" ] || { echo "no $bin/fuzz_$target: build the fuzz preset" >&2; exit 1; }
  corpus=$work/$target/corpus findings=$work/$target/findings
  # Each run has a folder of its own (runs of one target may overlap): fork mode starts every
  # job from the binary's path, so a copy there keeps a rebuild during the run from changing
  # what is being fuzzed, and libFuzzer's job files go there too.
  run_id=$(date -u +%Y%m%dT%H%M%S)-$$
  run_dir=$work/$target/run-$run_id temp=$work/$target/run-$run_id/tmp
  mkdir -p "$corpus" "$findings" "$temp" "$work/$target/seeds"
  fuzzer=$run_dir/fuzz_$target
  cp "$bin/fuzz_$target" "$fuzzer"
  seed "$target" "$work/$target/seeds"
  log=$work/$target/$run_id.log
  started=$(date +%s)
  TMPDIR=$(realpath "$temp") "$fuzzer" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -runs="$executions" -max_len="$(max_len_of "$target")" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$(realpath "$findings")/" "$corpus" "$work/$target/seeds" >"$log" 2>&1 || true
  seconds=$(( $(date +%s) - started ))
  # A job stopped from outside may still be writing there for a moment.
  rm -rf "${run_dir:?}" 2>/dev/null || { sleep 5; rm -rf "${run_dir:?}"; } || true
  sweep_dead_folders
  # The fork mode's last status line: "#N: cov: C ft: F corp: K exec/s: E oom/timeout/crash: O/T/X time: S".
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$last")
  ft=$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$last")
  corp=$(sed -E 's/.* corp: ([0-9]+).*/\1/' <<<"$last")
  faults=$(sed -E 's/.* oom\/timeout\/crash: ([0-9]+)\/([0-9]+)\/([0-9]+).*/\1 \2 \3/' <<<"$last")
  read -r ooms timeouts crashes <<<"$faults"
  rate=$(( runs / (seconds > 0 ? seconds : 1) ))
  row="| $(date -u +%Y-%m-%d) | $target | $runs | $cov | $ft | $corp | $(( ooms + timeouts + crashes )) | $(( seconds * workers )) | $workers | $rate | $commit |"
  record "$row"
  echo "$row"
  ls "$findings" | sed "s|^|$target finding: |"
done
