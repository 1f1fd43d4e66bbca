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
# detection, trailing silence). CPU time: perf stat's task-clock, the mean of REPEAT runs
# (default 10).
set -eu
bin=${1:-build/release/bin}
[ $# -gt 0 ] && shift
[ $# -eq 0 ] && set -- "$bin/KALVOR.MOD"
rate=22222
repeat=${REPEAT:-10}
fixed=${SECONDS_FIXED:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu() {  # mean CPU seconds of a command over the repeats
  perf stat -x, -e task-clock -r "$repeat" -o "$work/stat" "$@" >/dev/null 2>&1 || return 1
  awk -F, '$3 == "task-clock" { printf "%.6f\n", $1 / 1000 }' "$work/stat"
}
length() { soxi -D "$1" 2>/dev/null || echo 0; }
peak_kib() { /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1; cat "$work/time"; }

printf '%-26s %5s %8s %9s %9s %9s %7s %7s %9s\n' module span audio_s player_x openmpt_x xmp_x vs_mpt vs_xmp peak_KiB
for module in "$@"; do
  cp "$module" "$work/m.mod"
  for span in song fixed; do
    if [ "$span" = song ]; then p_len= o_len=0 x_len=; else p_len="--seconds $fixed" o_len=$fixed x_len="-t $fixed"; fi
    # shellcheck disable=SC2086  # the length options are words
    set -- "$bin/player" --render "$work/p.wav" $p_len "$work/m.mod"
    p_cpu=$(cpu "$@") p_audio=$(length "$work/p.wav") peak=$(peak_kib "$@")
    set -- openmpt123 --quiet --render --force --samplerate $rate --channels 1 --end-time $o_len "$work/m.mod"
    o_cpu=$(cpu "$@") o_audio=$(length "$work/m.mod.wav")
    # shellcheck disable=SC2086
    set -- xmp --quiet -i nearest -b 8 -f $rate -m $x_len -o "$work/x.wav" "$work/m.mod"
    x_cpu=$(cpu "$@") x_audio=$(length "$work/x.wav")
    awk -v n="$(basename "$module")" -v s="$span" -v pa="$p_audio" -v p="$p_cpu" -v oa="$o_audio" -v o="$o_cpu" \
        -v xa="$x_audio" -v x="$x_cpu" -v m="$peak" '
      function speed(a, c) { return c > 0 ? a / c : 0 }
      BEGIN { sp = speed(pa, p); so = speed(oa, o); sx = speed(xa, x)
              rm = so > 0 ? sp / so : 0; rx = sx > 0 ? sp / sx : 0
              printf "%-26s %5s %8.1f %9.0f %9.0f %9.0f %7.2f %7.2f %9d\n", n, s, pa, sp, so, sx, rm, rx, m }'
  done
done
