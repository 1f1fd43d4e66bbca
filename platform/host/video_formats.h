// The video files an offline export can make through the ffmpeg program, known by the target's
// extension: the frames are first encoded losslessly enough (H.264) into a temporary file, then
// put together with the sound in the container (and codecs) the extension asks for.
#pragma once

#include <string>

namespace platform::host {

// True when `target` names a video file this host makes, rather than a directory.
bool renders_video(const std::string& target);

// True when `target` ends in the extension of some other video or animation format, which an
// export refuses rather than making a directory of that name.
bool names_unmade_video(const std::string& target);

// The extensions renders_video accepts, for messages: ".mp4, .m4v, ...".
std::string made_video_extensions();

// ffmpeg's options for the first encoding of the frames (H.264 into the temporary file).
std::string picture_encoder_options();

// ffmpeg's output options for the final file: the codecs for the target's container.
std::string video_codecs(const std::string& target, bool with_audio);

}  // namespace platform::host
