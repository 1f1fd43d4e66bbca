#!/bin/sh
# Render speed, side by side: seconds of sound made per CPU second (user + system, every thread)
# of player --render, openmpt123 --render (its default quality) and xmp (8-bit mixer, nearest
# sampling: the output closest to ours), on the same modules at the same rate (22222 Hz) and
# channel count (mono); plus the peak memory of the player's render.
#
#   bench/render_speed.sh [BIN_DIR] [FILE.MOD ...]
# (default BIN_DIR build/release/bin, default module BIN_DIR/KALVOR.MOD). Each module is timed
# twice: the whole song, and the first SECONDS (default 100). Each tool's speed is its own
# output's length over its own CPU time, since the tools end a song at different points (loop
# detection, trailing silence). CPU time: perf stat's task-clock of one run. A render takes a few
# milliseconds, so a shared machine's drift is larger than the differences: the three tools run
# in turn, one run each, REPEAT rounds (default 10), and the figures are medians, the ratios the
# median of each round's own ratio.
set -eu
bin=${1:-build/release/bin}
[ $# -gt 0 ] && shift
[ $# -eq 0 ] && set -- "$bin/KALVOR.MOD"
rate=22222
repeat=${REPEAT:-10}
fixed=${SECONDS_FIXED:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu() {  # CPU seconds of one run of a command
  perf stat -x, -e task-clock -o "$work/stat" "$@" >/dev/null 2>&1 || return 1
  awk -F, '$3 == "task-clock" { printf "%.6f\n", $1 / 1000 }' "$work/stat"
}
length() { soxi -D "$1" 2>/dev/null || echo 0; }
peak_kib() { /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1; cat "$work/time"; }

printf '%-26s %5s %8s %9s %9s %9s %7s %7s %9s\n' module span audio_s player_x openmpt_x xmp_x vs_mpt vs_xmp peak_KiB
for module in "$@"; do
  cp "$module" "$work/m.mod"
  for span in song fixed; do
    if [ "$span" = song ]; then p_len= o_len=0 x_len=; else p_len="--seconds $fixed" o_len=$fixed x_len="-t $fixed"; fi
    : >"$work/rounds"
    round=0
    while [ "$round" -lt "$repeat" ]; do
      # shellcheck disable=SC2086  # the length options are words
      p_cpu=$(cpu "$bin/player" --render "$work/p.wav" $p_len "$work/m.mod")
      o_cpu=$(cpu openmpt123 --quiet --render --force --samplerate $rate --channels 1 --end-time $o_len "$work/m.mod")
      # shellcheck disable=SC2086
      x_cpu=$(cpu xmp --quiet -i nearest -b 8 -f $rate -m $x_len -o "$work/x.wav" "$work/m.mod")
      echo "$p_cpu $o_cpu $x_cpu" >>"$work/rounds"
      round=$((round + 1))
    done
    # shellcheck disable=SC2086
    peak=$(peak_kib "$bin/player" --render "$work/p.wav" $p_len "$work/m.mod")
    awk -v n="$(basename "$module")" -v s="$span" -v pa="$(length "$work/p.wav")" -v oa="$(length "$work/m.mod.wav")" \
        -v xa="$(length "$work/x.wav")" -v m="$peak" '
      function median(a, k,   i, j, t) {  # sorts a[1..k] in place
        for (i = 2; i <= k; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
      }
      function speed(a, c) { return c > 0 ? a / c : 0 }
      { k++; sp[k] = speed(pa, $1); so[k] = speed(oa, $2); sx[k] = speed(xa, $3)
        rm[k] = so[k] > 0 ? sp[k] / so[k] : 0; rx[k] = sx[k] > 0 ? sp[k] / sx[k] : 0 }
      END { printf "%-26s %5s %8.1f %9.0f %9.0f %9.0f %7.2f %7.2f %9d\n", n, s, pa, median(sp, k), median(so, k),
                   median(sx, k), median(rm, k), median(rx, k), m }' "$work/rounds"
  done
done
