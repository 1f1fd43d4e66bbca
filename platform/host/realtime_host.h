// The host for real time: the machine clock follows the host clock (bent slightly to keep the
// audio queue level), frames go to an SDL2 window, the card's bytes to an SDL2 audio device.
// Without a window (headless) or without audio (null audio that keeps the timing) it runs the
// same clock.
//
// Only the host side has threads: the machine and everything the program does stay on one.
// Window keys belong to the host: Alt+Enter toggles fullscreen, Ctrl+F5 saves a 4:3 PNG
// screenshot in the current directory. Closing the window ends the run. The mouse pointer hides
// over the window once it has rested a moment, and a window too large for the desktop is made
// the largest whole scale that fits (said once on stderr).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/host/music_watchdog.h"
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

  void video_frame(const VideoFrame& frame) override;
  void audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) override;
  bool realtime() const override { return true; }
  Time host_time() override;
  void sleep_until(Time machine_time) override;
  bool poll_key(uint16_t& key) override;
  bool keep_running() override;

  bool window_closed() const;
  // What the music position reads, for the music watchdog (see music_watchdog.h). Without a
  // probe only the card is watched.
  void set_position_probe(std::function<MusicPosition()> probe, bool position_rule = true) {
    watchdog_.set_probe(std::move(probe), position_rule);
  }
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
