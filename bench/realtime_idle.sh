#!/usr/bin/env bash
# Host CPU spent by a real-time run of the presentation, per second of machine time.
# In real time without audio the machine clock runs at the host clock's rate, so the machine
# seconds are the wall-clock seconds of the run. Goals: headless under 1 % of one core; the
# window at scale 3 on a virtual X server (Xvfb, drawn in software) under 30 %. Only the intro's
# own CPU counts, not the X server's.
#
#   bench/realtime_idle.sh [path/to/intro] [seconds] [--window]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
intro="${1:-$here/build/release/bin/intro}"
seconds="${2:-20}"
mode="${3:-}"
if [[ ! -x "$intro" ]]; then
  echo "realtime_idle: $intro is not built (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "realtime_idle: /usr/bin/time is missing (apt-get install time)" >&2
  exit 1
fi
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
# timeout ends the run; /usr/bin/time counts the CPU of everything it waited for.
run=(/usr/bin/time -o "$report" -f "%U %S %e" timeout -s TERM "$seconds" "$intro" --no-audio)
if [[ "$mode" == --window ]]; then
  command -v xvfb-run >/dev/null || { echo "realtime_idle: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}" --scale 3 >/dev/null 2>&1 || true
  what="window at scale 3 (Xvfb)"
else
  "${run[@]}" --headless >/dev/null 2>&1 || true
  what="headless"
fi
# A run ended by the timeout makes time add a "Command exited with non-zero status" line first.
read -r user system elapsed < <(tail -n 1 "$report") || { cat "$report" >&2; exit 1; }
awk -v u="$user" -v s="$system" -v e="$elapsed" -v w="$what" 'BEGIN {
  printf "realtime %s: %.2f s user + %.2f s system over %.2f s of machine time = %.2f %% of one core\n",
         w, u, s, e, (u + s) / e * 100 }'
