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
// Seeking is the native window's: the program cannot be resumed mid-run, so the page's glue runs
// it again from its start on a fresh machine while this host fast-forwards it (start_at), on the
// machine's own clock with nothing shown or played, stepping aside as offline, up to the point;
// from that retrace on real time starts at that machine time. Pausing holds the machine at its
// next retrace with its clock stopped; the page fades the sound out and keeps what it has queued.
//
// The JavaScript half (web_host.js, audio_worklet.js) presents the frames, plays the bytes and
// keeps the page's counters; web_host_library.js is the bridge the two halves call through.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/drift_clock.h"
#include "platform/host/music_watchdog.h"
#include "platform/host/rgb_image.h"
#include "platform/host/seek_point.h"
#include "platform/host/timeline_bar.h"
#include "platform/machine.h"

namespace platform::host::web {

enum class Pace { Realtime, Offline };

// Suspends the run until the page's next task once a few milliseconds of page time have passed
// since it last did, so that the page draws and answers: offline runs, fast-forwards and silent
// scans call it at every check.
void step_aside_if_due();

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

  // Before each run of a machine: nothing is shown or played until `point`; from its retrace on,
  // the run goes on at its pace (real time from that retrace's machine time).
  void start_at(SeekPoint point);
  bool fast_forwarding() const { return fast_forward_; }
  // The scene starts and the length of the run, for the seek keys and the timeline bar.
  void set_timeline(Timeline timeline) { timeline_ = std::move(timeline); }
  const Timeline& timeline() const { return timeline_; }
  // From the page: a seek key, or a click `x` pixels into a bar `width` x `height`. The run
  // stops at its next check for it; the page's glue takes the point and runs again.
  void seek_key(SeekKey key);
  void seek_click(int x, int width, int height);
  void seek(TimelineTarget target);
  bool seek_asked() const { return seek_.has_value(); }
  std::optional<SeekPoint> take_seek();
  // Pausing holds the machine at its next retrace; a step lets one more retrace through (seen,
  // not heard).
  void pause(bool on);
  bool paused() const { return paused_; }
  void step_frame();
  // The frame the page shows: its machine time and music position, paused or not.
  TimelineState shown_state() const;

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
  void pad_sound_to_last_frame();
  void send_silence(uint64_t count);
  void send_audio(const uint8_t* bytes, size_t count);
  void arrive(uint64_t frame_number, Time frame_time);
  void hold_while_paused();

  WebSettings settings_;
  DriftClock clock_;
  Time slice_clock_ = 0;   // the clock as it read when this slice began
  double smoothed_level_ms_ = 0;
  bool audio_started_ = false;
  double audio_started_ms_ = 0;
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
    MusicPosition position;  // when it was made
  };
  static constexpr size_t HELD_FRAMES = 24;
  std::array<HeldFrame, HELD_FRAMES> held_;
  uint64_t frames_held_ = 0;  // frames ever held; the newest is at (frames_held_ - 1) % HELD_FRAMES
  uint64_t rendered_number_ = 0;  // which frame rgba_ holds (0: none)
  TimelineState shown_;           // the frame last picked for the page
  RgbImage rgb_;
  std::vector<uint8_t> rgba_;
  std::deque<uint16_t> keys_;
  bool stop_requested_ = false;
  bool stopped_at_frame_ = false;
  std::function<MusicPosition()> position_probe_;
  MusicPosition position() const { return position_probe_ ? position_probe_() : MusicPosition{}; }

  // Seeking and pausing.
  Timeline timeline_;
  SeekWatch watch_;
  bool fast_forward_ = false;
  std::optional<SeekPoint> seek_;
  std::optional<Time> seeking_to_;   // where the seek asked for goes, until it is shown
  bool paused_ = false;
  bool holding_ = false;             // paused and held at a retrace: what the card plays now is not heard
  int steps_ = 0;
};

}  // namespace platform::host::web
