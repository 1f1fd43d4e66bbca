#include "platform/host/offline_host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <system_error>

#include "platform/host/png_writer.h"
#include "platform/host/program_name.h"
#include "platform/host/stop_signal.h"
#include "platform/host/video_formats.h"
#include "platform/vga.h"

namespace platform::host {

namespace fs = std::filesystem;

namespace {

constexpr double EXPECTED_RUN_SECONDS = 180;  // about three minutes of presentation
constexpr int FRAME_PNG_COMPRESSION = 1;      // thousands of frames: speed over size
constexpr uint8_t SILENCE = 0x80;
// After a stretch's end the run goes on until the card has delivered the sound up to it; a card
// that has stopped delivers nothing more, so the wait is bounded.
constexpr uint64_t END_WAIT_FRAMES = 70;

std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool run_quietly(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string seconds_text(Time t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(t) / PS_PER_SECOND);
  return text;
}

// NAME.EXT -> NAME.incomplete.EXT: a video that did not complete must not pass for one that did.
std::string incomplete_name(const std::string& target) {
  const fs::path p(target);
  return (p.parent_path() / (p.stem().string() + ".incomplete" + p.extension().string())).string();
}

std::string frame_name(uint64_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "%06" PRIu64 ".png", n);
  return name;
}

}  // namespace

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

OfflineHost::OfflineHost(OfflineSettings settings)
    : settings_(std::move(settings)),
      video_file_(renders_video(settings_.target)) {}

void OfflineHost::set_stretch(SeekPoint from, std::optional<SeekPoint> to) {
  from_watch_ = SeekWatch(std::move(from));
  has_end_ = to.has_value();
  if (to) to_watch_ = SeekWatch(std::move(*to));
}

OfflineHost::~OfflineHost() {
  frame_workers_.reset();  // they write to the encoder and the frames directory
  if (encoder_) pclose(encoder_);
  if (markers_) std::fclose(markers_);
  if (lock_fd_ >= 0) close(lock_fd_);
}

void OfflineHost::set_position_probe(std::function<MusicPosition()> probe) {
  position_probe_ = probe;
  watchdog_.set_probe(std::move(probe));
}

// Held for the whole run and given up by the kernel however the process ends, so that a killed
// export leaves no lock behind.
bool OfflineHost::lock(const std::string& path, std::string& error) {
  lock_fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (lock_fd_ < 0 && errno == EISDIR) lock_fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_fd_ < 0) {
    error = "cannot lock " + path + ": " + std::strerror(errno);
    return false;
  }
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    close(lock_fd_);
    lock_fd_ = -1;
    error = "another export is writing to " + settings_.target + " right now; not mixing its files with this one's";
    return false;
  }
  return true;
}

void OfflineHost::write_status(const std::string& line) {
  if (status_path_.empty()) return;
  // Whole or not at all: a reader never sees half a line.
  const std::string temp = status_path_ + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return;
  const bool written = std::fprintf(f, "%s\n", line.c_str()) > 0;
  if (std::fclose(f) == 0 && written) std::rename(temp.c_str(), status_path_.c_str());
}

bool OfflineHost::open(std::string& error) {
  std::error_code ec;
  if (video_file_) {
    const std::string ffmpeg = find_program("ffmpeg");
    if (ffmpeg.empty()) {
      error = "cannot render to " + settings_.target +
              ": the ffmpeg program is not installed (install ffmpeg, or render to a directory)";
      return false;
    }
    const fs::path target = fs::absolute(settings_.target, ec);
    fs::create_directories(target.parent_path(), ec);
    lock_path_ = target.string() + ".lock";
    if (!lock(lock_path_, error)) return false;
    video_temp_path_ = target.string() + ".video.mkv";
    audio_path_ = target.string() + ".audio.wav";
    const std::string command =
        shell_quote(ffmpeg) + " -hide_banner -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size " +
        std::to_string(video_width(settings_.scale)) + "x" + std::to_string(video_height(settings_.scale)) +
        // The retrace rate exactly: the dot clock over the dots of one frame.
        " -framerate " + std::to_string(VGA_DOT_CLOCK_HZ) + "/" + std::to_string(VGA_DOTS_PER_LINE * VGA_LINES_PER_FRAME) +
        " -i - " + picture_encoder_options() + " " + shell_quote(video_temp_path_);
    std::signal(SIGPIPE, SIG_IGN);  // an encoder that dies shows as a failed write, not a kill
    // In a session of its own the encoder does not see the terminal's Ctrl+C: the run stops at
    // the next retrace and the encoder finishes the frames it was given.
    const std::string setsid = find_program("setsid");
    encoder_ = popen(((setsid.empty() ? "" : "exec " + shell_quote(setsid) + " -w ") + command).c_str(), "w");
    if (!encoder_) {
      error = "cannot start ffmpeg";
      return false;
    }
    // One worker: the encoder takes the frames in order.
    frame_workers_ = std::make_unique<FrameWorkers>(
        [this](const RgbImage& frame, const std::string&) { return encode_frame(frame); }, 1);
  } else {
    const fs::path dir = settings_.target;
    frames_dir_ = (dir / "frames").string();
    fs::create_directories(frames_dir_, ec);
    if (ec) {
      error = "cannot make " + frames_dir_ + ": " + ec.message();
      return false;
    }
    if (!lock(dir.string(), error)) return false;
    status_path_ = (dir / "status.txt").string();
    write_status("in progress (pid " + std::to_string(getpid()) + "); a run killed before its end leaves this line");
    // Frames of an earlier, longer run would otherwise look like part of this one.
    static const std::regex FRAME_FILE("[0-9]{6}\\.png(\\.part)?");
    for (const fs::directory_entry& e : fs::directory_iterator(frames_dir_, ec)) {
      if (std::regex_match(e.path().filename().string(), FRAME_FILE)) fs::remove(e.path(), ec);
    }
    audio_path_ = (dir / "audio.wav").string();
    fs::remove(audio_path_, ec);
    const std::string markers_path = (dir / "markers.tsv").string();
    markers_ = std::fopen(markers_path.c_str(), "w");
    if (!markers_) {
      error = "cannot write " + markers_path + ": " + std::strerror(errno);
      return false;
    }
    frame_workers_ = std::make_unique<FrameWorkers>(
        [this](const RgbImage& frame, const std::string& path) { return write_png_frame(frame, path); });
    std::fputs(position_probe_ ? "frame\ttime\tlabel\torder\trow\n" : "frame\ttime\tlabel\n", markers_);
    std::fflush(markers_);
  }
  if (settings_.progress) progress_ = std::make_unique<Progress>(program_name() + ": rendering", EXPECTED_RUN_SECONDS);
  return true;
}

void OfflineHost::fail(const std::string& message) {
  if (error_.empty()) error_ = message;
}

// Under its own name only once whole: a killed export leaves no half frame.
std::string OfflineHost::write_png_frame(const RgbImage& frame, const std::string& path) const {
  const std::string part = path + ".part";
  if (write_png(part, frame, FRAME_PNG_COMPRESSION) && std::rename(part.c_str(), path.c_str()) == 0) return {};
  return "cannot write " + path + ": " + std::strerror(errno);
}

std::string OfflineHost::encode_frame(const RgbImage& frame) {
  scale_sharp(frame, video_width(settings_.scale), video_height(settings_.scale), scaled_);
  if (std::fwrite(scaled_.rgb.data(), 1, scaled_.rgb.size(), encoder_) == scaled_.rgb.size()) return {};
  return "ffmpeg stopped taking frames (see its message above)";
}

void OfflineHost::write_frame(const VideoFrame& frame) {
  render_frame(frame, frame_);
  frame_workers_->submit(video_file_ ? std::string() : frames_dir_ + "/" + frame_name(frame.number), std::move(frame_));
  if (const std::string why = frame_workers_->failure(); !why.empty()) fail(why);
}

void OfflineHost::finish_frames() {
  if (!frame_workers_) return;
  frame_workers_->finish();
  if (const std::string why = frame_workers_->failure(); !why.empty()) fail(why);
}

void OfflineHost::video_frame(const VideoFrame& frame) {
  last_frame_time_ = frame.time;
  if (failed()) return;
  if (progress_) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%.1f s, frame %" PRIu64, static_cast<double>(frame.time) / PS_PER_SECOND, frame.number);
    progress_->update(static_cast<double>(frame.time) / PS_PER_SECOND, detail);
  }
  if (!in_stretch(frame)) return;
  last_frame_end_ = retrace_start_time(frame.number);  // it stays on show until the next retrace
  VideoFrame numbered = frame;
  numbered.number = frame.number - frame_offset_;
  write_frame(numbered);
  ++frames_;
}

// Decides at each retrace whether its frame belongs to the stretch; starts and ends it.
bool OfflineHost::in_stretch(const VideoFrame& frame) {
  if (!started_) {
    if (!from_watch_.reached(frame.time, probe())) {
      previous_frame_time_ = frame.time;
      held_markers_.clear();
      // Only what plays after this retrace can still belong to the stretch.
      const uint64_t keep_from = stream_started_ ? stream_index_at(frame.time) : 0;
      if (keep_from > held_from_) {
        const size_t drop = static_cast<size_t>(std::min<uint64_t>(keep_from - held_from_, held_audio_.size()));
        held_audio_.erase(held_audio_.begin(), held_audio_.begin() + static_cast<std::ptrdiff_t>(drop));
        held_from_ += drop;
      }
      return false;
    }
    start_stretch(frame);
  }
  if (ending_) {
    ++frames_after_end_;
    return false;
  }
  if (has_end_ && to_watch_.reached(frame.time, probe())) {
    // The sound goes on up to this retrace; the run stops once the card has delivered it.
    ending_ = true;
    audio_to_ = stream_started_ ? stream_index_at(frame.time) : 0;
    return false;
  }
  return true;
}

// The stretch begins as a run would: its first frame one retrace after its time 0.
void OfflineHost::start_stretch(const VideoFrame& frame) {
  started_ = true;
  frame_offset_ = frame.number - 1;
  stretch_start_ = previous_frame_time_;
  for (const HeldMarker& m : held_markers_) write_marker(m);
  held_markers_.clear();
  std::vector<uint8_t> held;
  held.swap(held_audio_);
  write_audio(held.data(), held.size(), held_from_);
}

void OfflineHost::audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) {
  watchdog_.heard();
  if (failed()) return;
  if (!stream_started_) {
    start_stream(count, byte_rate, stereo);
  } else if ((byte_rate != byte_rate_ || stereo != stereo_) && !format_warned_) {
    std::fprintf(stderr, "\n%s: the card changed its rate or channels mid-run; audio keeps the first format\n",
                 program_name().c_str());
    format_warned_ = true;
  }
  stream(bytes, count);
}

// The card's first bytes: the stream takes their format, and silence before them.
void OfflineHost::start_stream(size_t count, uint32_t byte_rate, bool stereo) {
  stream_started_ = true;
  byte_rate_ = byte_rate;
  stereo_ = stereo;
  const uint16_t channels = stereo ? 2 : 1;
  // The bytes just played end now: what lies before their first one is silence.
  const Time now = has_machine() ? machine().now() : last_frame_time_;
  const uint64_t played_until = now / PS_PER_SECOND * byte_rate + now % PS_PER_SECOND * byte_rate / PS_PER_SECOND;
  uint64_t lead = played_until > count ? played_until - count : 0;
  lead -= lead % channels;
  const std::vector<uint8_t> silence(lead, SILENCE);
  stream(silence.data(), silence.size());
}

void OfflineHost::stream(const uint8_t* bytes, size_t count) {
  const uint64_t first = stream_bytes_;
  stream_bytes_ += count;
  if (started_) {
    write_audio(bytes, count, first);
    return;
  }
  if (held_audio_.empty()) held_from_ = first;
  held_audio_.insert(held_audio_.end(), bytes, bytes + count);
}

// Writes the part of the stream bytes [first_index, first_index + count) inside the stretch.
void OfflineHost::write_audio(const uint8_t* bytes, size_t count, uint64_t first_index) {
  const uint64_t from = std::max(stream_index_at(stretch_start_), first_index);
  const uint64_t to = std::min(audio_to_, first_index + count);
  if (from >= to) return;
  if (!wav_.is_open()) {
    const uint16_t channels = stereo_ ? 2 : 1;
    if (!wav_.open(audio_path_, byte_rate_ / channels, channels)) {
      fail("cannot write " + audio_path_ + ": " + std::strerror(errno));
      return;
    }
  }
  if (!wav_.write(bytes + (from - first_index), static_cast<size_t>(to - from))) {
    fail("cannot write " + audio_path_ + ": " + std::strerror(errno));
  }
}

// The stream index of the first byte played at or after machine time `t`, on a whole sample.
uint64_t OfflineHost::stream_index_at(Time t) const {
  const uint16_t channels = stereo_ ? 2 : 1;
  const uint64_t index = ticks_within(t, byte_rate_);
  return index - index % channels;
}

void OfflineHost::marker(Time time, uint64_t frame, std::string_view label) {
  // A marker that ends the stretch belongs to the next one, where it is the first.
  if (has_end_ && started_) to_watch_.marker(label);
  if (!started_) from_watch_.marker(label);
  if (!markers_ || ending_ || (has_end_ && to_watch_.marker_seen())) return;
  HeldMarker m{time, frame, std::string(label), probe()};
  if (started_) {
    write_marker(m);
  } else {
    held_markers_.push_back(std::move(m));
  }
}

void OfflineHost::write_marker(const HeldMarker& m) {
  std::fprintf(markers_, "%" PRIu64 "\t%.6f\t%s", m.frame - frame_offset_,
               static_cast<double>(m.time - stretch_start_) / PS_PER_SECOND, m.label.c_str());
  if (m.position.order >= 0) std::fprintf(markers_, "\t%d\t%d", m.position.order, m.position.row);
  std::fputc('\n', markers_);
  std::fflush(markers_);  // each line on disk as it comes: a killed export keeps its markers
}

bool OfflineHost::stretch_ended() const {
  return ending_ && (stream_bytes_ >= audio_to_ || frames_after_end_ >= END_WAIT_FRAMES);
}

bool OfflineHost::keep_running() {
  if (failed() || watchdog_.expired(last_frame_time_)) return false;
  if (settings_.time_limit != 0 && last_frame_time_ >= settings_.time_limit) {
    time_limit_reached_ = true;
    return false;
  }
  return !stop_requested() && !stretch_ended();
}

// The card stops before the last frames (the last screen is held without sound): silence, as
// the card's, up to the end of the last frame, so that the sound ends with the picture.
void OfflineHost::pad_audio_to_last_frame() {
  if (!wav_.is_open() || byte_rate_ == 0 || last_frame_end_ <= stretch_start_) return;
  // A stretch's sound counts from its start, and an end point has cut it already.
  const uint64_t until = std::min(stream_index_at(last_frame_end_), audio_to_) - stream_index_at(stretch_start_);
  if (!wav_.pad_to(until, SILENCE)) fail("cannot write " + audio_path_ + ": " + std::strerror(errno));
}

bool OfflineHost::finish_video(bool complete) {
  finish_frames();
  const bool had_audio = wav_.is_open() || fs::exists(audio_path_);
  const int status = encoder_ ? pclose(encoder_) : -1;
  encoder_ = nullptr;
  if (!(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)) fail("ffmpeg failed to encode the frames");
  video_path_ = complete ? settings_.target : incomplete_name(settings_.target);
  if (!failed()) {
    std::string command = shell_quote(find_program("ffmpeg")) + " -hide_banner -loglevel error -y -i " + shell_quote(video_temp_path_);
    if (had_audio) command += " -i " + shell_quote(audio_path_) + " -map 0:v -map 1:a";
    command += " " + video_codecs(settings_.target, had_audio) + " " + shell_quote(video_path_);
    if (!run_quietly(command)) fail("ffmpeg failed to put the video and the sound together");
  }
  std::error_code ec;
  fs::remove(video_temp_path_, ec);
  fs::remove(audio_path_, ec);
  fs::remove(lock_path_, ec);
  return !failed();
}

bool OfflineHost::finish_directory(const uint8_t* text_page) {
  finish_frames();
  if (markers_ && std::fclose(markers_) != 0) fail("cannot write markers.tsv");
  markers_ = nullptr;
  const std::string page_path = (fs::path(settings_.target) / "textpage.bin").string();
  std::ofstream page(page_path, std::ios::binary);
  page.write(reinterpret_cast<const char*>(text_page), TEXT_PAGE_BYTES);
  if (!page.good()) fail("cannot write " + page_path);
  return !failed();
}

bool OfflineHost::finish(const uint8_t* text_page, const std::string& incomplete, std::string& error) {
  if (progress_) progress_->finish();
  pad_audio_to_last_frame();
  if (wav_.is_open() && !wav_.close()) fail("cannot write " + audio_path_);
  const bool complete = incomplete.empty() && !failed();
  if (video_file_) finish_video(complete);
  else finish_directory(text_page);
  const std::string counts = std::to_string(frames_) + " frames, " + seconds_text(last_frame_end_) + " of machine time";
  if (failed()) write_status("incomplete: " + error_ + "; " + counts);
  else if (!complete) write_status("incomplete: " + incomplete + "; " + counts);
  else write_status("complete: " + counts);
  error = error_;
  return !failed();
}

}  // namespace platform::host
