#!/usr/bin/env bash
# Golden outputs: records or compares hashes of everything the binaries produce offline, so that a
# refactor can show it changed nothing (frames, PCM, markers, end screen, traces).
#
#   tools/golden.sh record  BIN_DIR OUT.txt [MODULE ...]   write one "hash  name" line per output
#   tools/golden.sh compare BIN_DIR OLD.txt [MODULE ...]   record again and diff against OLD.txt
#
# The runs: intro --render DIR (default card, then --card mono): every frame, audio.wav,
# markers.tsv and textpage.bin; then for KALVOR.MOD (BIN_DIR/KALVOR.MOD) and every MODULE given:
# player --render and player --trace. Default extra modules: three of Debian's tecnoballz-data,
# when installed. Runs go under env -i so that the host environment cannot move the program.
# GOLDEN_PNG=pixels hashes each PNG's decoded pixels instead of its bytes (needs ffmpeg): for a
# change of how frames are compressed, which changes the files but must not change a pixel.
set -euo pipefail

usage() { echo "usage: $0 record|compare BIN_DIR FILE [MODULE ...]" >&2; exit 2; }
[ $# -ge 3 ] || usage
mode=$1 bin=$(cd "$2" && pwd) file=$3
shift 3
case "$mode" in record|compare) ;; *) usage ;; esac

modules=("$bin/KALVOR.MOD")
if [ $# -gt 0 ]; then
  modules+=("$@")
else
  for m in area1-game tecnoballz high-score; do
    f=/usr/share/games/tecnoballz/musics/$m.mod
    [ -f "$f" ] && modules+=("$f")
  done
fi

pixels=0
[ "${GOLDEN_PNG:-bytes}" = pixels ] && pixels=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/golden.txt
: >"$out"

hash_dir() {  # every file under $1, named with prefix $2
  (cd "$1" && find . -type f | LC_ALL=C sort | while read -r f; do
     case "$f" in *.png) [ "$pixels" = 1 ] && continue ;; esac
     printf '%s  %s/%s\n' "$(sha256sum "$f" | cut -d' ' -f1)" "$2" "${f#./}"
   done) >>"$out"
  [ "$pixels" = 1 ] || return 0
  # The decoded pictures, one MD5 per PNG in name order: ffmpeg reads them as one sequence
  # (keeping each one's size) far faster than one decoder run per file.
  (cd "$1" && find . -name '*.png' | LC_ALL=C sort >"$work/pngs"
   [ -s "$work/pngs" ] || exit 0
   ffmpeg -hide_banner -loglevel error -pattern_type glob -i "$PWD/frames/*.png" -autoscale 0 -fps_mode passthrough \
       -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $6 }' | paste -d' ' - "$work/pngs" |
     awk -v p="$2" '{ sub("^\\./", "", $2); printf "%s  %s/%s (pixels)\n", $1, p, $2 }') >>"$out"
}

run() { env -i PATH="$PATH" HOME="$work" "$@"; }

for card in default mono; do
  args=()
  [ "$card" = mono ] && args=(--card mono)
  dir=$work/intro-$card
  run "$bin/intro" --render "$dir" "${args[@]}" >/dev/null 2>"$work/stderr" || {
    echo "intro --render ${args[*]} failed:" >&2; cat "$work/stderr" >&2; exit 1; }
  hash_dir "$dir" "intro-$card"
  rm -rf "$dir"
done

for m in "${modules[@]}"; do
  name=$(basename "$m")
  cp "$m" "$work/$name"
  (cd "$work" && run "$bin/player" --render "$work/p.wav" "$name" >/dev/null 2>&1) || true
  if [ -f "$work/p.wav" ]; then
    printf '%s  player-render/%s\n' "$(sha256sum "$work/p.wav" | cut -d' ' -f1)" "$name" >>"$out"
    rm -f "$work/p.wav"
  else
    printf 'none  player-render/%s\n' "$name" >>"$out"
  fi
  (cd "$work" && run "$bin/player" --trace "$name" 2>/dev/null || true) | sha256sum |
    sed "s|-\$|player-trace/$name|" >>"$out"
  rm -f "$work/$name"
done

if [ "$mode" = record ]; then
  cp "$out" "$file"
  echo "recorded $(wc -l <"$out") outputs in $file"
else
  if diff -u "$file" "$out" >"$work/diff"; then
    echo "identical: $(wc -l <"$out") outputs match $file"
  else
    echo "DIFFERENT: $(grep -c '^[-+][^-+]' "$work/diff") lines differ from $file" >&2
    head -40 "$work/diff" >&2
    exit 1
  fi
fi
