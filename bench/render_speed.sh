#!/bin/sh
# Render speed, side by side: seconds of audio per CPU second (user + system) of
#   player --render, openmpt123 --render and xmp -o
# on the same modules at the same rate (22222 Hz) and channel count (mono), plus the peak memory
# of the player's render. Usage: bench/render_speed.sh [BIN_DIR] [FILE.MOD ...]
# (default BIN_DIR build/release/bin, default module BIN_DIR/KALVOR.MOD).
# Each command runs REPEAT times (default 10) and the CPU time is their mean: the clock that
# measures it counts in hundredths of a second, coarse against a fast render.
set -eu
bin=${1:-build/release/bin}
[ $# -gt 0 ] && shift
[ $# -eq 0 ] && set -- "$bin/KALVOR.MOD"
rate=22222
repeat=${REPEAT:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu() {  # mean cpu seconds and peak KiB of a command over the repeats: "seconds kib"
  : >"$work/times"
  i=0
  while [ $i -lt "$repeat" ]; do
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null 2>&1 || return 1
    cat "$work/time" >>"$work/times"
    i=$((i + 1))
  done
  awk '{ s += $1 + $2; if ($3 > m) m = $3 } END { printf "%.4f %d\n", s / NR, m }' "$work/times"
}

printf '%-24s %9s %10s %10s %10s %8s %8s %9s\n' module audio_s player_x openmpt_x xmp_x vs_mpt vs_xmp peak_KiB
for module in "$@"; do
  cp "$module" "$work/m.mod"
  set -- $(cpu "$bin/player" --render "$work/p.wav" "$work/m.mod")
  player_cpu=$1 peak=$2
  audio=$(soxi -D "$work/p.wav")
  set -- $(cpu openmpt123 --quiet --render --force --samplerate $rate --channels 1 "$work/m.mod")
  mpt_cpu=$1
  set -- $(cpu xmp --quiet -o "$work/x.wav" -f $rate -m "$work/m.mod")
  xmp_cpu=$1
  awk -v n="$(basename "$module")" -v a="$audio" -v p="$player_cpu" -v o="$mpt_cpu" -v x="$xmp_cpu" -v m="$peak" '
    function speed(c) { return c > 0 ? a / c : 0 }
    BEGIN { printf "%-24s %9.1f %10.0f %10.0f %10.0f %8.1f %8.1f %9d\n", n, a, speed(p), speed(o), speed(x),
            speed(p) / (speed(o) > 0 ? speed(o) : 1), speed(p) / (speed(x) > 0 ? speed(x) : 1), m }'
done
