#!/usr/bin/env bash
# The video export: wall time against the presentation's length, file size, and what the
# encoder kept of the exact pictures: PSNR and SSIM of the decoded frames against the frames the
# export gave it, remade by bench_sharp_frames from a directory export of the same run at the
# video's own size (so a file made by an older build, at another size, is measured the same way).
# PSNR is given on the RGB planes and on Y'CbCr 4:4:4 (both sides converted alike), SSIM on RGB.
#
#   bench/video_export.sh [BIN_DIR] [SCALE] [VIDEO.mp4]
# Without VIDEO it exports one (timed) with BIN_DIR/intro at SCALE; with it, only measures that
# file (e.g. one made by an older build). Needs ffmpeg and BIN_DIR/bench_sharp_frames.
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
ffprobe -v error -select_streams v:0 -show_entries stream=width,height,pix_fmt,sample_aspect_ratio,display_aspect_ratio \
  -of csv=p=0 "$video" | sed 's/^/video: /'
ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,bit_rate -of csv=p=0 "$video" | sed 's/^/audio: /'
IFS=x read -r w h < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$video")
run "$bin/intro" --render "$work/dir" >/dev/null 2>&1
# Both sides numbered frame by frame, so that the comparison pairs frame n with frame n.
"$bin/bench_sharp_frames" "$work/dir" "$w" "$h" |
  ffmpeg -hide_banner -nostats -i "$video" -f rawvideo -pixel_format rgb24 -video_size "${w}x$h" -framerate 70 -i - \
    -lavfi "[0:v]settb=1/70,setpts=N,split=3[a][b][y0];[1:v]settb=1/70,setpts=N,split=3[c][d][y1];
            [a]format=gbrp[a1];[c]format=gbrp[c1];[a1][c1]psnr[p];
            [b]format=gbrp[b1];[d]format=gbrp[d1];[b1][d1]ssim[s];
            [y0]format=yuv444p[y2];[y1]format=yuv444p[y3];[y2][y3]psnr[py];
            [p][s][py]hstack=3" \
    -f null - 2>&1 | grep -E 'Parsed_(psnr|ssim)' | sed 's/.*\] /quality: /'
