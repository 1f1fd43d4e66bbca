#!/usr/bin/env bash
# The video export: wall time against the presentation's length, file size, and what the
# encoder kept of the exact pictures (PSNR and SSIM of the decoded frames against the frames the
# export gave it, remade by bench_sharp_frames from a directory export of the same run).
#
#   bench/video_export.sh [BIN_DIR] [SCALE] [VIDEO.mp4]
# Without VIDEO it exports one (timed) with BIN_DIR/intro; with it, only measures that file
# (made at SCALE, e.g. by an older build). Needs ffmpeg and BIN_DIR/bench_sharp_frames.
set -euo pipefail
bin=$(cd "${1:-build/release/bin}" && pwd)
scale=${2:-2}
video=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { env -i PATH="$PATH" HOME="$work" "$@"; }
if [ -z "$video" ]; then
  video=$work/v.mp4
  start=$(date +%s.%N)
  run "$bin/intro" --render "$video" --scale "$scale" >/dev/null 2>&1
  end=$(date +%s.%N)
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
  awk -v s="$start" -v e="$end" -v l="$length" 'BEGIN {
    printf "export: %.1f s wall for %.1f s of video = %.2fx real time\n", e - s, l, l / (e - s) }'
fi
printf 'size: %.1f MB\n' "$(echo "$(stat -c %s "$video") / 1000000" | bc -l)"
run "$bin/intro" --render "$work/dir" >/dev/null 2>&1
w=$((320 * scale)) h=$((240 * scale))
# Both sides numbered frame by frame, so that the comparison pairs frame n with frame n.
"$bin/bench_sharp_frames" "$work/dir" "$scale" |
  ffmpeg -hide_banner -nostats -i "$video" -f rawvideo -pixel_format rgb24 -video_size ${w}x$h -framerate 70 -i - \
    -lavfi "[0:v]settb=1/70,setpts=N,format=gbrp,split[a][b];[1:v]settb=1/70,setpts=N,format=gbrp,split[c][d];[a][c]psnr[p];[b][d]ssim[s];[p][s]hstack" \
    -f null - 2>&1 | grep -E 'Parsed_(psnr|ssim)' | sed 's/.*\] /quality: /'
