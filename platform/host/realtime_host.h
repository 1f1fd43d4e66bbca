// The host for real time: the machine clock follows the host clock (bent slightly to keep the
// audio queue level), frames go to an SDL2 window, the card's bytes to an SDL2 audio device.
// Without a window (headless) or without audio (null audio that keeps the timing) it runs the
// same clock.
//
// Only the host side has threads: the machine and everything the program does stay on one.
// Window keys belong to the host: Alt+Enter toggles fullscreen, Ctrl+F5 saves a 4:3 PNG
// screenshot in the current directory, Space pauses and resumes, `.` steps one frame while
// paused, Right / Left go to the next / previous scene start, Home to the start; the timeline
// bar (timeline_bar.h) shows while the mouse moves or a key is pressed, and a click on it seeks.
// Closing the window ends the run. The mouse pointer hides over the window once it has rested a
// moment, and a window too large for the desktop is made the largest whole scale that fits
// (said once on stderr).
//
// A seek cannot restore the program mid-run (its scene loops keep their state on the host's
// stack), so the run is stopped and the binary runs the program again on a fresh machine; this
// host then fast-forwards it, on the offline clock with nothing shown or played, up to the
// point (start_at), and from that retrace on real time starts at that machine time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/music_watchdog.h"
#include "platform/host/seek_point.h"
#include "platform/host/timeline_bar.h"
#include "platform/machine.h"

namespace platform::host {

struct RealtimeSettings {
  bool window = true;
  bool audio = true;
  int scale = 3;            // initial window size: 320x240 per unit
  bool fullscreen = false;
};

struct AudioStats {
  bool played = false;          // an audio device was opened and played
  uint32_t sample_rate = 0;
  int channels = 0;
  double target_ms = 0;         // the level the drift clock steers to
  double capacity_ms = 0;       // the most the host side ever holds
  double lowest_ms = 0, highest_ms = 0;  // queue level seen at the retraces, once playing
  uint64_t underruns = 0;       // device callbacks that found too little while the card played
  uint64_t dropped_bytes = 0;   // bytes that did not fit (the queue was full)
  double lowest_rate = 1, highest_rate = 1;
};

// The host's clock: steady nanoseconds, and a wait for a moment of it. Tests give a fake one.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual int64_t now_ns() = 0;
  virtual void sleep_until_ns(int64_t t) = 0;
};

// The largest scale up to `asked` whose window fits a desktop area of usable_width x
// usable_height, leaving room for a title bar; at least 1.
int fitting_scale(int asked, int usable_width, int usable_height);

class RealtimeHost : public Host {
 public:
  explicit RealtimeHost(RealtimeSettings settings);
  ~RealtimeHost() override;

  // Opens the window (and the audio subsystem). False with a reason when no display can be
  // opened; a missing audio device is not an error (the run goes on silent, said once).
  bool open(std::string& error);

  // Runs `machine_work` (the whole run of the machine) and shows its frames meanwhile. With a
  // window the machine runs on a thread of its own and this thread keeps the window; headless
  // it runs here. An exception of the run comes out of here.
  void run(const std::function<void()>& machine_work);

  // Before open(): the clock to follow instead of the host's steady clock.
  void set_time_source(TimeSource* source);
  // The scene starts and the length of the run, for the keys that seek and the timeline bar.
  void set_timeline(Timeline timeline);

  // Before each run of a machine: nothing is shown or played until `point`; from its retrace
  // on, the machine follows real time from that retrace's machine time.
  void start_at(SeekPoint point);
  bool fast_forwarding() const;
  // A seek asked for (a key, a click); the run was stopped for it. Taken once.
  std::optional<SeekPoint> take_seek();
  bool seek_asked() const;
  void seek(SeekPoint point);

  // Pausing holds the machine at its next retrace: its clock stops, the sound fades out in a few
  // milliseconds and back in on resuming, with the queued bytes kept. A step lets one more
  // retrace through (its sound is not played). Safe from any thread.
  void pause(bool on);
  bool paused() const;
  void step_frame();

  void video_frame(const VideoFrame& frame) override;
  void audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) override;
  void marker(Time time, uint64_t frame, std::string_view label) override;
  bool realtime() const override { return true; }
  Time host_time() override;
  void sleep_until(Time machine_time) override;
  bool poll_key(uint16_t& key) override;
  bool keep_running() override;

  bool window_closed() const;
  // What the music position reads, for the music watchdog (see music_watchdog.h), an ORDER:ROW
  // point and the timeline's text. Without a probe only the card is watched.
  void set_position_probe(PositionProbe probe, bool position_rule = true);
  // The program has ended: the music is no longer watched while its last screen is held.
  void stop_watching_music() { watchdog_.stop(); }
  bool music_timed_out() const { return watchdog_.fired(); }
  const MusicWatchdog& watchdog() const { return watchdog_; }
  AudioStats audio_stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  MusicWatchdog watchdog_;
  Time last_frame_time_ = 0;
};

}  // namespace platform::host
