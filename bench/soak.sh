#!/usr/bin/env bash
# The soak run: bench_soak plays each module for HOURS of machine time (offline, default 10) and
# its figures replace the soak table in docs/reliability.md.
#
#   bench/soak.sh [HOURS] [MODULE...]     (default: the presentation's own KALVOR.MOD)
# Needs the release build (cmake --preset release && cmake --build --preset release).
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-10}
[ $# -gt 0 ] && shift
modules=("$@")
[ ${#modules[@]} -gt 0 ] || modules=(build/release/bin/KALVOR.MOD)
soak=build/release/bin/bench_soak
doc=docs/reliability.md
[ -x "$soak" ] || { echo "no $soak: build the release preset" >&2; exit 1; }

figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
status=0
table="| module | machine hours | host seconds | RTC interrupts (expected) | mismatched samples RTC / PIT | PIT (BIOS) ticks | card bytes | lead min / max (tick, lead) | underrun samples | loops (positions each) | loops differing | RSS after loop 1 / max / end (KiB) | result |
|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
for module in "${modules[@]}"; do
  "$soak" "$module" "$hours" >"$figures" || status=1
  get() { awk -v k="$1" '$1 == k { print $2 }' "$figures"; }
  table+="
| $(basename "$module") | $(get machine_hours) | $(get host_seconds) | $(get rtc_interrupts) ($(get rtc_expected)) | $(get rtc_mismatched_samples) / $(get bios_mismatched_samples) | $(get bios_ticks) | $(get card_bytes) | $(get lead_min) / $(get lead_max) ($(get tick_bytes), $(get lead_bytes)) | $(get underrun_samples) | $(get loops) ($(get positions_per_loop)) | $(get loops_differing) | $(get rss_after_first_loop_kib) / $(get rss_max_kib) / $(get rss_end_kib) | $(get result) |"
  echo "$(basename "$module"): $(get result)"
done
flock "$doc" python3 - "$doc" "$table" <<'PY'
import re, sys
path, table = sys.argv[1], sys.argv[2]
text = open(path).read()
text, n = re.subn(r"(<!-- soak: begin -->\n).*?(<!-- soak: end -->)", lambda m: m.group(1) + table + "\n" + m.group(2), text, flags=re.S)
if n != 1:
    sys.exit(f"{path} has no soak table")
open(path, "w").write(text)
PY
exit $status
