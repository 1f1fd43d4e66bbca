// The host for a web browser: frames to the page's canvas, the card's bytes to Web Audio, the
// clock from the page's own clock (which stands still while the tab is hidden).
//
// The page has one thread, and it must go back to the browser between animation frames; but the
// machine's foreground waits inside the program (a retrace wait, a key wait), deep in its call
// stack. So the run is suspended where the machine sleeps: the build rewrites the call stack for
// it (emscripten's Asyncify), and the machine stays on one thread with one clock, as in every
// other host. In real time the machine runs, at each animation frame, up to a slice ahead of the
// clock and sleeps until the next frame. Offline it runs as fast as it can and steps aside every
// few milliseconds, so that the page can draw and answer, without that changing anything it makes.
//
// The JavaScript half (web_host.js, audio_worklet.js) presents the frames, plays the bytes and
// keeps the page's counters; web_host_library.js is the bridge the two halves call through.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/drift_clock.h"
#include "platform/host/music_watchdog.h"
#include "platform/host/rgb_image.h"
#include "platform/machine.h"

namespace platform::host::web {

enum class Pace { Realtime, Offline };

struct WebSettings {
  Pace pace = Pace::Realtime;
  // Offline: end the run once this retrace has been shown (0: run to the program's end).
  uint64_t stop_after_frame = 0;
};

class WebHost : public Host {
 public:
  explicit WebHost(WebSettings settings);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void video_frame(const VideoFrame& frame) override;
  void audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) override;
  void marker(Time time, uint64_t frame, std::string_view label) override;
  bool realtime() const override { return settings_.pace == Pace::Realtime; }
  Time host_time() override;
  void sleep_until(Time machine_time) override;
  bool poll_key(uint16_t& key) override;
  bool keep_running() override;

  // What the music position reads: given to the page with each marker, and watched by the music
  // watchdog (see music_watchdog.h; without a probe only the card is watched). The program never
  // says; the page's glue, which links the sound system in, may look.
  void set_position_probe(std::function<MusicPosition()> probe, bool position_rule = true) {
    position_probe_ = probe;
    watchdog_.set_probe(std::move(probe), position_rule);
  }
  // The program has ended: what follows (the last screen held) has no music to watch.
  void stop_watching_music() { watchdog_.stop(); }
  const MusicWatchdog& watchdog() const { return watchdog_; }

  // From the page: a key typed (BIOS form), and a request to end the run at the next retrace.
  void push_key(uint16_t key) { keys_.push_back(key); }
  void request_stop() { stop_requested_ = true; }
  bool stop_requested() const { return stop_requested_; }
  bool stopped_at_frame() const { return stopped_at_frame_; }

  // A held frame as RGBA, rendered when the page first asks for it (the page shows one frame per
  // animation frame of the 70 a second the VGA makes, so most are never rendered): the newest
  // one at least `delay` older than the newest of all, so that the picture shown is the one
  // that goes with the sound being heard, which the page's audio queue holds back. Nothing
  // before the first frame.
  struct Rendered {
    const uint8_t* rgba = nullptr;
    int width = 0, height = 0;
    uint64_t number = 0;
  };
  Rendered rendered_frame(Time delay);

 private:
  void refresh_clock();
  void steer_clock();
  void step_aside_if_due();
  void pad_sound_to_last_frame();
  void send_silence(uint64_t count);
  void send_audio(const uint8_t* bytes, size_t count);

  WebSettings settings_;
  DriftClock clock_;
  Time slice_clock_ = 0;   // the clock as it read when this slice began
  double smoothed_level_ms_ = 0;
  bool audio_started_ = false;
  double audio_started_ms_ = 0;
  double last_step_aside_ms_ = 0;
  MusicWatchdog watchdog_;
  Time last_frame_time_ = 0;
  Time last_frame_end_ = 0;         // when the last frame stops being shown: the next retrace
  uint32_t byte_rate_ = 0;
  bool stereo_ = false;
  uint64_t bytes_sent_ = 0;
  uint64_t last_frame_number_ = 0;
  bool pushed_since_frame_ = false;  // the card played since the last retrace: the level counts
  // The last frames, on copies of what they point to: enough for the longest audio delay.
  struct HeldFrame {
    VideoFrame frame;
    std::vector<uint8_t> picture, dac;
  };
  static constexpr size_t HELD_FRAMES = 24;
  std::array<HeldFrame, HELD_FRAMES> held_;
  uint64_t frames_held_ = 0;  // frames ever held; the newest is at (frames_held_ - 1) % HELD_FRAMES
  uint64_t rendered_number_ = 0;  // which frame rgba_ holds (0: none)
  RgbImage rgb_;
  std::vector<uint8_t> rgba_;
  std::deque<uint16_t> keys_;
  bool stop_requested_ = false;
  bool stopped_at_frame_ = false;
  std::function<MusicPosition()> position_probe_;
};

}  // namespace platform::host::web
