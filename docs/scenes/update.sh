#!/bin/bash
# Renders the presentation offline and keeps, for each of the twelve scenes, its first frame and
# the frame halfway to the next scene: scene_NN_first.png and scene_NN_middle.png here.
# Usage: docs/scenes/update.sh [path/to/intro]   (default: build/release/bin/intro)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
intro=${1:-$here/../../build/release/bin/intro}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$intro" --render "$work/render" > /dev/null
# markers.tsv: frame, time, label; the next marker ends a scene.
awk -F'\t' 'NR > 1 { print $1, $3 }' "$work/render/markers.tsv" > "$work/starts"
for n in $(seq 1 12); do
  start=$(awk -v l="scene $n" '{ s = $2 " " $3 } s == l { print $1 }' "$work/starts")
  next=$(awk -v l="scene $n" 'found { print $1; exit } { s = $2 " " $3 } s == l { found = 1 }' "$work/starts")
  # The first frame the display shows after the scene's first drawing.
  first=$((start + 2))
  middle=$(((start + next) / 2))
  cp "$work/render/frames/$(printf %06d "$first").png" "$here/$(printf scene_%02d_first.png "$n")"
  cp "$work/render/frames/$(printf %06d "$middle").png" "$here/$(printf scene_%02d_middle.png "$n")"
  echo "scene $n: frames $first and $middle"
done
# The closing scene runs from its marker until the program ends; the export then holds the end
# screen for three seconds (210 frames), of which the last frame is kept.
last=$(ls "$work/render/frames" | sort | tail -n 1 | sed 's/\.png$//; s/^0*//')
start=$(awk '$2 == "advert" { print $1 }' "$work/starts")
end=$((last - 210))
cp "$work/render/frames/$(printf %06d $((start + 2))).png" "$here/closing_first.png"
cp "$work/render/frames/$(printf %06d $(((start + end) / 2))).png" "$here/closing_middle.png"
cp "$work/render/frames/$(printf %06d "$last").png" "$here/end_screen.png"
echo "closing scene: frames $((start + 2)) and $(((start + end) / 2)); end screen: frame $last"
