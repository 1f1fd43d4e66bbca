#!/bin/bash
# How hard the music lands on its cues: for each cue, the RMS level of the 200 ms after the moment
# the position first reads it (when the picture changes) against the 500 ms before, and of the
# 100-200 ms part of the after window alone (has the hit already died back into the bed?), from
# an offline `player --render` of the module.
#
# Usage: tools/compose/cue_levels.sh [BIN_DIR [MODULE [ORDER ROW]...]]
#   BIN_DIR defaults to build/release/bin, MODULE to BIN_DIR/KALVOR.MOD, the cues to the section
#   downbeats (2,0) (8,0) (10,0) (14,0) (16,0) (19,0) (21,0).
# Needs sox.
set -euo pipefail
bin=${1:-build/release/bin}
module=${2:-$bin/KALVOR.MOD}
shift $(($# < 2 ? $# : 2))
cues=("$@")
[ ${#cues[@]} -gt 0 ] || cues=(2 0 8 0 10 0 14 0 16 0 19 0 21 0)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/player" --render "$work/song.wav" "$module" > /dev/null
"$bin/player" --trace "$module" > "$work/trace.tsv"

# The trace's position already names the next row: the first tick that reads (O, R) is the one at
# which row R - 1 starts, the moment a scene waiting for (O, R) moves on. A tick comes every
# tick_divisor interrupts of the 1024 Hz timer.
awk -F'\t' 'NR > 1 { print $1, $2, $3, t; t += $5 / 1024 }' "$work/trace.tsv" > "$work/ticks"

# The first row's notes start at the first tick that reads (0, 1); in the render they start at the
# first sample away from silence. That pins the trace's clock to the file's.
first_row=$(awk '$2 == 0 && $3 == 1 { print $4; exit }' "$work/ticks")
sox "$work/song.wav" -t dat "$work/start.dat" trim 0 5
onset=$(awk '!/^;/ && ($2 > 0.02 || $2 < -0.02) { print $1; exit }' "$work/start.dat")

rms() {  # START DURATION: the RMS level in dB of that stretch
  sox "$work/song.wav" -n trim "$1" "$2" stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'
}

printf 'cue\ttime_s\tbefore_500ms_dB\tafter_200ms_dB\tgain_dB\tafter_100_200ms_dB\n'
for ((i = 0; i < ${#cues[@]}; i += 2)); do
  order=${cues[i]} row=${cues[i + 1]}
  at=$(awk -v o="$order" -v r="$row" -v f="$first_row" -v s="$onset" \
       '$2 == o && $3 == r { printf "%.4f", s + $4 - f; exit }' "$work/ticks")
  if [ -z "$at" ]; then
    printf '(%s,%s)\tnever reached\n' "$order" "$row"
    continue
  fi
  from=$(awk -v t="$at" 'BEGIN { printf "%.4f", (t > 0.5 ? t - 0.5 : 0) }')  # the song's start cuts it short
  before=$(rms "$from" "$(awk -v t="$at" -v f="$from" 'BEGIN { printf "%.4f", t - f }')")
  after=$(rms "$at" 0.2)
  tail=$(rms "$(awk -v t="$at" 'BEGIN { printf "%.4f", t + 0.1 }')" 0.1)
  gain=$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%+.2f", a - b }')
  printf '(%s,%s)\t%s\t%s\t%s\t%s\t%s\n' "$order" "$row" "$at" "$before" "$after" "$gain" "$tail"
done
