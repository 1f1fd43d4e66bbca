#include "platform/host/video_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace platform::host {

namespace {

struct VideoFormat {
  std::string_view extension;
  std::string_view video;  // the temporary file's H.264 copied as it is, or encoded anew
  std::string_view audio;
};

// The frames come at twice the VGA frame's size (see video_width()): each pixel a 2x2 block of
// one colour, shown at 4:3 through the sample aspect ratio that -aspect sets.
// Full-resolution chroma (4:4:4): pixel art changes colour from one pixel to the next, and 4:2:0
// keeps one colour sample per 2x2 luma block, which the player then interpolates across each
// coloured edge. Chosen by measurement (bench/video_export.sh, PSNR and SSIM against the exact
// frames): preset medium keeps about 2 dB more PSNR than veryfast at the same size; the slower presets
// gain a few per cent more for twice the time. No deblocking: the block edges here are pixel
// edges, which the filter would soften (SSIM rose, size did not). The chroma QP offset moves
// bits from the colour planes to luma, where the eye sees the detail; keyframes at least every
// 600 frames (8.6 s) rather than 250 save a little more on the long held scenes. x264 with frame
// threads makes other bytes for another number of threads, so the count is fixed: the same
// ffmpeg then makes the same file on any machine.
constexpr std::string_view PICTURE_ENCODER =
    "-c:v libx264 -preset medium -crf 21 -g 600 -x264-params no-deblock=1:chroma-qp-offset=3 -pix_fmt yuv444p "
    "-aspect 4:3 -threads 8";
constexpr std::string_view H264_COPY = "-c:v copy";
// The card's sound is 8-bit at about 22 kHz: 96 kb/s of AAC holds all of it.
constexpr std::string_view MP4_AUDIO = "-c:a aac -b:a 96k";
constexpr std::array<VideoFormat, 5> MADE = {{
    {".mp4", "-c:v copy -movflags +faststart", MP4_AUDIO},
    {".m4v", "-c:v copy -movflags +faststart", MP4_AUDIO},
    {".mov", "-c:v copy -movflags +faststart", MP4_AUDIO},
    {".mkv", H264_COPY, MP4_AUDIO},
    // WebM holds only VP8/VP9/AV1 and Vorbis/Opus: the picture is encoded again.
    // 4:2:0 there: the browsers that play WebM decode no other VP9 profile everywhere.
    {".webm", "-c:v libvpx-vp9 -crf 32 -b:v 0 -deadline realtime -cpu-used 8 -row-mt 1 -threads 8 -pix_fmt yuv420p",
     "-c:a libopus -b:a 160k"},
}};
constexpr std::array<std::string_view, 11> UNMADE = {".avi", ".gif", ".flv", ".wmv", ".ogv", ".ogg",
                                                     ".mpg", ".mpeg", ".ts", ".3gp", ".apng"};

std::string lower_extension(const std::string& target) {
  const size_t dot = target.find_last_of("./");
  if (dot == std::string::npos || target[dot] != '.' || dot == 0 || target[dot - 1] == '/') return {};
  std::string ext = target.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

const VideoFormat* made_format(const std::string& target) {
  const std::string ext = lower_extension(target);
  const auto it = std::find_if(MADE.begin(), MADE.end(), [&](const VideoFormat& f) { return f.extension == ext; });
  return it == MADE.end() ? nullptr : &*it;
}

}  // namespace

bool renders_video(const std::string& target) { return made_format(target) != nullptr; }

bool names_unmade_video(const std::string& target) {
  const std::string ext = lower_extension(target);
  return std::find(UNMADE.begin(), UNMADE.end(), ext) != UNMADE.end();
}

std::string made_video_extensions() {
  std::string list;
  for (const VideoFormat& f : MADE) list += (list.empty() ? "" : ", ") + std::string(f.extension);
  return list;
}

std::string picture_encoder_options() { return std::string(PICTURE_ENCODER); }

std::string video_codecs(const std::string& target, bool with_audio) {
  const VideoFormat* f = made_format(target);
  if (!f) return std::string(H264_COPY);
  return std::string(f->video) + (with_audio ? " " + std::string(f->audio) : "");
}

}  // namespace platform::host
