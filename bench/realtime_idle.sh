#!/usr/bin/env bash
# Host CPU spent by a real-time headless run of the presentation, per second of machine time.
# In real time without audio the machine clock runs at the host clock's rate, so the machine
# seconds are the wall-clock seconds of the run. Goal: under 3 % of one core.
#
#   bench/realtime_idle.sh [path/to/intro] [seconds]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
intro="${1:-$here/build/release/bin/intro}"
seconds="${2:-20}"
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
/usr/bin/time -o "$report" -f "%U %S %e" timeout -s TERM "$seconds" "$intro" --headless --no-audio \
  >/dev/null 2>&1 || true
# A run ended by the timeout makes time add a "Command exited with non-zero status" line first.
read -r user system elapsed < <(tail -n 1 "$report") || { cat "$report" >&2; exit 1; }
awk -v u="$user" -v s="$system" -v e="$elapsed" 'BEGIN {
  printf "realtime idle: %.2f s user + %.2f s system over %.2f s of machine time = %.2f %% of one core\n",
         u, s, e, (u + s) / e * 100 }'
