#!/usr/bin/env bash
# How long the display holds each drawn frame, per scene, in an offline export: for every scene a
# count of the runs of identical frames by length (in retraces), and where the runs that differ
# from the scene's usual length begin, with their lengths. A paced loop shows only its usual
# length; a longer run in the rotozoom is a caption held on the music, a one-longer run a hitch.
# Runs that are not wholly inside the scene (its first two and last frames share them with the
# previous picture or a wait) are left out.
#
# Usage: tools/frame_holds.sh DIR      (DIR from `intro --render DIR`)
set -euo pipefail
dir=${1:?usage: $0 RENDER_DIR}
(cd "$dir/frames" && LC_ALL=C ls | LC_ALL=C sort | xargs sha256sum) | awk '{ print $1 }' > "$dir/.holds"
trap 'rm -f "$dir/.holds"' EXIT
total=$(wc -l < "$dir/.holds")
awk -F'\t' -v total="$total" '
  FNR == NR { hash[++frames] = $1; next }
  FNR > 1 { start[++scenes] = $1; label[scenes] = $3 }
  END {
    # The export holds the end screen for 210 frames after the program ends.
    start[scenes + 1] = total - 210
    for (s = 1; s <= scenes; ++s) {
      delete count; delete run_start; delete run_length; runs = 0
      for (f = start[s] + 3; f < start[s + 1] - 1; f = g) {
        for (g = f + 1; g < start[s + 1] - 1 && hash[g] == hash[f]; ++g) {}
        if (hash[f - 1] == hash[f] || g == start[s + 1] - 1) continue  # not whole in the scene
        ++count[g - f]
        run_start[++runs] = f; run_length[runs] = g - f
      }
      usual = 0; line = ""
      for (len = 1; len <= 1000; ++len) {
        if (!(len in count)) continue
        line = line " " len "x" count[len]
        if (usual == 0 || count[len] > count[usual]) usual = len
      }
      other = ""; n = 0
      for (r = 1; r <= runs && n < 8; ++r)
        if (run_length[r] != usual) { other = other " " run_start[r] "(" run_length[r] ")"; ++n }
      printf "%s (frames %d-%d): runs%s; others at%s\n", label[s], start[s], start[s + 1] - 1,
             (line == "" ? " none" : line), (other == "" ? " none" : other)
    }
  }' "$dir/.holds" "$dir/markers.tsv"
