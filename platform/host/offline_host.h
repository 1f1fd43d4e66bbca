// The host for offline export: the machine runs on its own clock as fast as it can compute,
// and every retrace and every byte the card plays is kept.
//
// To a directory DIR:
//   DIR/frames/NNNNNN.png  every displayed frame, named by its retrace number, in the mode's
//                          own pixels with the border (mode 13h 336x210, text 756x420; either
//                          is 4:3 when stretched to 4:3)
//   DIR/audio.wav          the card's bytes at its rate, 8-bit unsigned; it starts at machine
//                          time 0 with silence (80h) up to the card's first byte, so sample n
//                          plays at n / rate seconds on the same clock as the frames
//                          up to the end of the last frame, padded with silence after the card
//                          stops, so that sound and picture end together
//   DIR/markers.tsv        frame, machine time in seconds, label: one line per program marker,
//                          each on disk as soon as it is written
//   DIR/textpage.bin       the 4,000 bytes of the text page when the program has ended
//   DIR/status.txt         one line: "in progress" while the export runs (and after it was
//                          killed), then "complete: ..." or "incomplete: <why>; ..."
// To a video file (.mp4, .mkv, .mov, .webm, ...): the frames scaled to 4:3 and the same sound,
// encoded by the ffmpeg program; an export that did not complete is left under the name
// STEM.incomplete.EXT instead.
//
// One export at a time per target: the directory (or FILE.lock beside a video) is locked for
// the whole run, and a second export into it refuses rather than mixing their files. Frames and
// the WAV's sizes are on disk as they go, so even a killed export leaves readable files.
//
// A stretch of the run (from one point to another, see seek_point.h) is exported the same way,
// as if the run began one retrace before the stretch's first frame: frames numbered from
// 000001.png, audio.wav from that retrace on, markers shifted likewise. The run up to the
// stretch is computed all the same, with nothing written.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/frame_workers.h"
#include "platform/host/frame_render.h"
#include "platform/host/music_watchdog.h"
#include "platform/host/progress.h"
#include "platform/host/seek_point.h"
#include "platform/host/video_formats.h"
#include "platform/host/wav_writer.h"
#include "platform/machine.h"

namespace platform::host {

constexpr size_t TEXT_PAGE_BYTES = 4000;

struct OfflineSettings {
  std::string target;  // a directory, or a video file name
  // Video size: 320x240 per unit. 640x480 by default: the encoder's work and the file grow with
  // the pixels, and a player scales the picture to its screen in any case.
  int scale = 2;
  bool progress = true;
  Time time_limit = 0; // machine time after which the run is ended (0: none)
};

class OfflineHost : public Host {
 public:
  explicit OfflineHost(OfflineSettings settings);
  ~OfflineHost() override;

  // Makes and locks the directory (clearing old frames) or starts the encoder. False with a
  // reason.
  bool open(std::string& error);

  // Exports only the stretch from `from` up to `to` (none: the end of the run). Before open().
  void set_stretch(SeekPoint from, std::optional<SeekPoint> to);

  void video_frame(const VideoFrame& frame) override;
  void audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) override;
  void marker(Time time, uint64_t frame, std::string_view label) override;
  bool keep_running() override;

  // What the music position reads, for markers.tsv's order and row columns and for the music
  // watchdog and for a stretch given by music position. The program never says; the binary
  // that links the sound system in may look. Set before open().
  void set_position_probe(PositionProbe probe);
  // The program has ended: the music is no longer watched while its last screen is held.
  void stop_watching_music() { watchdog_.stop(); }

  // After the run: the text page, the closed WAV and markers, the finished video file, the
  // status. `incomplete` is empty when the run ended as it should, else why it did not.
  bool finish(const uint8_t* text_page, const std::string& incomplete, std::string& error);

  bool music_timed_out() const { return watchdog_.fired(); }
  const MusicWatchdog& watchdog() const { return watchdog_; }
  bool time_limit_reached() const { return time_limit_reached_; }
  // Where a finished video went (its own name, or the incomplete one).
  const std::string& video_path() const { return video_path_; }
  // A write failed (disk full, encoder gone): the run was stopped; `error` says why.
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  uint64_t frames() const { return frames_; }
  // The stretch's end was reached and everything up to it written: the run was stopped there.
  bool stretch_ended() const;

 private:
  struct HeldMarker {
    Time time;
    uint64_t frame;
    std::string label;
    MusicPosition position;
  };
  PositionProbe position_probe_;
  MusicPosition probe() const { return position_probe_ ? position_probe_() : MusicPosition{}; }
  void fail(const std::string& message);
  void write_frame(const VideoFrame& frame);
  bool in_stretch(const VideoFrame& frame);
  void start_stretch(const VideoFrame& frame);
  void start_stream(size_t count, uint32_t byte_rate, bool stereo);
  void stream(const uint8_t* bytes, size_t count);
  void write_audio(const uint8_t* bytes, size_t count, uint64_t first_index);
  uint64_t stream_index_at(Time t) const;
  void write_marker(const HeldMarker& m);
  bool lock(const std::string& path, std::string& error);
  void write_status(const std::string& line);
  void pad_audio_to_last_frame();
  bool finish_video(bool complete);
  bool finish_directory(const uint8_t* text_page);
  void finish_frames();
  std::string write_png_frame(const RgbImage& frame, const std::string& path) const;
  std::string encode_frame(const RgbImage& frame);

  OfflineSettings settings_;
  bool video_file_ = false;
  std::string frames_dir_;
  std::string audio_path_, video_temp_path_;
  std::FILE* encoder_ = nullptr;
  std::FILE* markers_ = nullptr;
  WavWriter wav_;
  bool format_warned_ = false;
  uint32_t byte_rate_ = 0;
  bool stereo_ = false;
  MusicWatchdog watchdog_;
  bool time_limit_reached_ = false;
  int lock_fd_ = -1;
  std::string lock_path_, status_path_, video_path_;
  Time last_frame_time_ = 0;
  Time last_frame_end_ = 0;
  uint64_t frames_ = 0;
  RgbImage frame_, scaled_;  // scaled_: the encoder's worker's
  std::string error_;
  std::unique_ptr<Progress> progress_;
  std::unique_ptr<FrameWorkers> frame_workers_;  // the PNG writers, or the one feeding the encoder

  // The stretch. The audio stream is the whole run's (silence from machine time 0, then the
  // card's bytes), counted in bytes; the part from the stretch's start up to its end is written.
  SeekWatch from_watch_, to_watch_;
  bool has_end_ = false;
  bool started_ = false, ending_ = false;
  uint64_t frame_offset_ = 0;                 // full-run number of the retrace before the stretch
  Time stretch_start_ = 0, previous_frame_time_ = 0;
  bool stream_started_ = false;
  uint64_t stream_bytes_ = 0;                 // bytes of the whole run's stream so far
  uint64_t audio_to_ = UINT64_MAX;
  uint64_t frames_after_end_ = 0;
  std::vector<uint8_t> held_audio_;           // before the start: the bytes since the last retrace
  uint64_t held_from_ = 0;                    // stream index of held_audio_[0]
  std::vector<HeldMarker> held_markers_;      // before the start: the markers since the last retrace
};

// The ffmpeg program on PATH, or empty.
std::string find_program(const std::string& name);

}  // namespace platform::host
