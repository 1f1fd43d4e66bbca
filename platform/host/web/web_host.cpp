#include "platform/host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/host/frame_render.h"
#include "platform/vga.h"

// The page's half of the host (web_host_library.js).
extern "C" {
// The page's clock in milliseconds; the time the tab spent hidden is left out of it.
double kalvor_host_now_ms();
// A frame is ready; the page takes pixels with kalvor_host_rendered_frame() when it wants them.
void kalvor_host_frame(int width, int height, double number, double time_seconds);
void kalvor_host_audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, int stereo);
void kalvor_host_marker(double time_seconds, double frame, const char* label, int order, int row);
// The mean level of the page's audio queue since the last call, in milliseconds; < 0 when the
// output took nothing meanwhile.
double kalvor_host_audio_mean_level_ms();
// 0: no sound yet, 1: filling up to the start level, 2: full and waiting for the output's first
// take, 3: playing.
int kalvor_host_audio_state();
// The run is over: the page shows the last frame (it stays up) and lets go of the host.
void kalvor_host_finish();
// Suspends the run: until the next animation frame (1), or until the page's next task (0).
void kalvor_host_wait(int next_animation_frame);
// A run of a fresh machine begins (1: fast-forwarded to a point), and the retrace from which it
// is shown and played: the page empties its audio output there, to fill it again from the card.
void kalvor_host_run_started(int fast_forward);
void kalvor_host_arrived(double number, double time_seconds);
}

namespace platform::host::web {

namespace {

// The machine runs this far ahead of the clock in each slice: an animation frame's interval and
// a margin, so that the card's bytes for the next frame are queued before it comes.
constexpr double SLICE_LEAD_MS = 25;
// The level of the page's audio queue that the clock steers to: a slice of bytes arrives at
// each animation frame and the output takes them in quanta, so the level swings around its mean
// by about a slice; the target keeps it well clear of empty. The page starts the output a little
// above it (web_host.js).
constexpr double AUDIO_TARGET_MS = 60;
// The steering looks at a smoothed level: the bytes come in slices.
constexpr double LEVEL_SMOOTHING = 0.1;
// An audio output can take a while from its creation to its first take. Machine time stands
// still meanwhile, once the queue holds its start level; past this limit it goes on regardless.
constexpr double DEVICE_START_LIMIT_MS = 3000;
// Offline (and fast-forwarding) the run steps aside this often (page time), so that the page
// draws and answers.
constexpr double STEP_ASIDE_MS = 25;
constexpr uint8_t SILENCE = 0x80;

enum AudioState { AUDIO_NONE = 0, AUDIO_FILLING = 1, AUDIO_WAITING = 2, AUDIO_PLAYING = 3 };

int64_t to_ns(double ms) { return static_cast<int64_t>(ms * 1e6); }

// The host the page's frames come from (one at a time).
WebHost* showing = nullptr;
double last_step_aside_ms = 0;

}  // namespace

void step_aside_if_due() {
  const double now_ms = kalvor_host_now_ms();
  if (now_ms - last_step_aside_ms < STEP_ASIDE_MS) return;
  kalvor_host_wait(0);
  last_step_aside_ms = kalvor_host_now_ms();
}

WebHost::WebHost(WebSettings settings) : settings_(settings) {
  clock_.reset(to_ns(kalvor_host_now_ms()), 0);
  last_step_aside_ms = kalvor_host_now_ms();
  showing = this;
}

WebHost::~WebHost() {
  if (!realtime()) pad_sound_to_last_frame();
  kalvor_host_finish();
  if (showing == this) showing = nullptr;
}

void WebHost::refresh_clock() {
  const double now_ms = kalvor_host_now_ms();
  const bool waiting_for_output = audio_started_ && kalvor_host_audio_state() == AUDIO_WAITING &&
                                  now_ms - audio_started_ms_ < DEVICE_START_LIMIT_MS;
  slice_clock_ = waiting_for_output ? clock_.hold(to_ns(now_ms)) : clock_.at(to_ns(now_ms));
}

// The clock reads the same throughout a slice: the machine runs ahead of it by a slice and
// then sleeps, and the page's clock is asked once per wake rather than at every port access.
// Fast-forwarding, the machine runs on its own clock: host time never leads it.
Time WebHost::host_time() { return fast_forward_ ? machine().now() : slice_clock_; }

void WebHost::sleep_until(Time machine_time) {
  if (fast_forward_) return;
  const Time lead = static_cast<Time>(SLICE_LEAD_MS * static_cast<double>(PS_PER_MS));
  while (machine_time > slice_clock_ + lead) {
    kalvor_host_wait(1);
    refresh_clock();
  }
}

void WebHost::steer_clock() {
  if (!pushed_since_frame_ || kalvor_host_audio_state() != AUDIO_PLAYING) return;
  pushed_since_frame_ = false;
  const double mean = kalvor_host_audio_mean_level_ms();
  if (mean < 0) return;
  smoothed_level_ms_ += LEVEL_SMOOTHING * (mean - smoothed_level_ms_);
  clock_.set_rate(DriftClock::rate_for(smoothed_level_ms_, AUDIO_TARGET_MS));
}

void WebHost::video_frame(const VideoFrame& frame) {
  last_frame_time_ = frame.time;
  if (fast_forward_) {
    if (!watch_.reached(frame.time, position())) return;
    arrive(frame.number, frame.time);
  }
  last_frame_number_ = frame.number;
  last_frame_end_ = retrace_start_time(frame.number);  // it stays on show until the next retrace
  if (realtime()) steer_clock();
  HeldFrame& held = held_[frames_held_++ % HELD_FRAMES];
  const bool graphics = frame.mode == 0x13;
  const size_t bytes = graphics ? GRAPHICS_WIDTH * GRAPHICS_HEIGHT : TEXT_COLUMNS * TEXT_ROWS * 2;
  const uint8_t* picture = graphics ? frame.pixels : frame.text;
  held.picture.assign(picture, picture + bytes);
  held.dac.assign(frame.dac, frame.dac + 256 * 3);
  held.frame = frame;
  held.frame.pixels = graphics ? held.picture.data() : nullptr;
  held.frame.text = graphics ? nullptr : held.picture.data();
  held.frame.dac = held.dac.data();
  held.position = position();
  kalvor_host_frame(frame_width(frame.mode), frame_height(frame.mode), static_cast<double>(frame.number),
                    static_cast<double>(frame.time) / PS_PER_SECOND);
  hold_while_paused();
}

void WebHost::start_at(SeekPoint point) {
  last_frame_time_ = 0;
  watchdog_.restart();
  kalvor_host_run_started(point.kind == SeekPoint::Kind::Start ? 0 : 1);
  // From the start there is nothing to pass over: the run's pace begins with the machine's.
  if (point.kind == SeekPoint::Kind::Start) {
    arrive(1, 0);
    return;
  }
  watch_ = SeekWatch(std::move(point));
  fast_forward_ = true;
}

// The first retrace at the point: the clock starts there, the page's audio output starts empty
// and fills again from the card, and the frames held are this run's only.
void WebHost::arrive(uint64_t frame_number, Time frame_time) {
  fast_forward_ = false;
  seeking_to_.reset();
  clock_.reset(to_ns(kalvor_host_now_ms()), frame_time);
  slice_clock_ = frame_time;
  audio_started_ = false;
  pushed_since_frame_ = false;
  bytes_sent_ = 0;
  frames_held_ = 0;
  rendered_number_ = 0;
  kalvor_host_arrived(static_cast<double>(frame_number), static_cast<double>(frame_time) / PS_PER_SECOND);
}

// At each retrace shown: while paused (and no step, seek or stop), the run waits here, one
// animation frame at a time, and its clock stands still.
void WebHost::hold_while_paused() {
  if (!paused_ || seek_) return;
  holding_ = true;
  while (paused_ && steps_ == 0 && !seek_ && !stop_requested_) kalvor_host_wait(1);
  if (steps_ > 0) --steps_;
  if (!paused_) holding_ = false;
  clock_.hold(to_ns(kalvor_host_now_ms()));
  refresh_clock();
}

void WebHost::pause(bool on) {
  paused_ = on;
  steps_ = 0;
  if (!on) holding_ = false;
}

void WebHost::step_frame() {
  if (paused_) ++steps_;
}

void WebHost::seek_key(SeekKey key) {
  const Time from = seeking_to_ ? *seeking_to_ : shown_.now;
  if (const std::optional<TimelineTarget> target = key_target(timeline_, key, from)) seek(*target);
}

void WebHost::seek_click(int x, int width, int height) { seek(click_target(timeline_, x, width, height)); }

void WebHost::seek(TimelineTarget target) {
  seek_ = std::move(target.point);
  seeking_to_ = target.time;
}

std::optional<SeekPoint> WebHost::take_seek() {
  std::optional<SeekPoint> point;
  point.swap(seek_);
  return point;
}

TimelineState WebHost::shown_state() const {
  TimelineState state = shown_;
  state.paused = paused_;
  return state;
}

WebHost::Rendered WebHost::rendered_frame(Time delay) {
  if (frames_held_ == 0) return {};
  const uint64_t oldest = frames_held_ > HELD_FRAMES ? frames_held_ - HELD_FRAMES : 0;
  const Time newest_time = held_[(frames_held_ - 1) % HELD_FRAMES].frame.time;
  uint64_t pick = frames_held_ - 1;
  while (pick > oldest && newest_time - held_[pick % HELD_FRAMES].frame.time < delay) --pick;
  const VideoFrame& frame = held_[pick % HELD_FRAMES].frame;
  shown_ = TimelineState{frame.time, held_[pick % HELD_FRAMES].position, false};
  if (rendered_number_ != frame.number || rgba_.empty()) {
    render_frame(frame, rgb_);
    const size_t pixels = static_cast<size_t>(rgb_.width) * static_cast<size_t>(rgb_.height);
    rgba_.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
      rgba_[i * 4 + 0] = rgb_.rgb[i * 3 + 0];
      rgba_[i * 4 + 1] = rgb_.rgb[i * 3 + 1];
      rgba_[i * 4 + 2] = rgb_.rgb[i * 3 + 2];
      rgba_[i * 4 + 3] = 0xFF;
    }
    rendered_number_ = frame.number;
  }
  return {rgba_.data(), rgb_.width, rgb_.height, frame.number};
}

void WebHost::audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) {
  watchdog_.heard();
  // Fast-forwarding nothing is heard; a step while paused is seen, not heard.
  if (fast_forward_ || holding_) return;
  byte_rate_ = byte_rate;
  stereo_ = stereo;
  if (!audio_started_) {
    audio_started_ = true;
    audio_started_ms_ = kalvor_host_now_ms();
    smoothed_level_ms_ = AUDIO_TARGET_MS;
    if (!realtime()) {
      // Offline the sound starts at machine time 0, as an export's does: silence up to the
      // card's first byte, so that byte n plays at n / rate seconds on the frames' clock.
      const uint64_t played_until = ticks_within(machine().now(), byte_rate);
      const unsigned channels = stereo ? 2 : 1;
      uint64_t lead = played_until > count ? played_until - count : 0;
      lead -= lead % channels;
      send_silence(lead);
    }
  }
  pushed_since_frame_ = true;
  send_audio(bytes, count);
}

// Offline the sound ends with the picture, as an export's does: the card stops before the last
// frames (the last screen is held without sound), so silence follows up to the last frame's end.
void WebHost::pad_sound_to_last_frame() {
  if (byte_rate_ == 0) return;
  const unsigned channels = stereo_ ? 2 : 1;
  uint64_t until = ticks_within(last_frame_end_, byte_rate_);
  until -= until % channels;
  if (until <= bytes_sent_) return;
  send_silence(until - bytes_sent_);
}

void WebHost::send_silence(uint64_t count) {
  const std::vector<uint8_t> silence(static_cast<size_t>(count), SILENCE);
  send_audio(silence.data(), silence.size());
}

void WebHost::send_audio(const uint8_t* bytes, size_t count) {
  bytes_sent_ += count;
  kalvor_host_audio(bytes, count, byte_rate_, stereo_ ? 1 : 0);
}

void WebHost::marker(Time time, uint64_t frame, std::string_view label) {
  watch_.marker(label);
  const MusicPosition at = position();
  const std::string text(label);
  kalvor_host_marker(static_cast<double>(time) / PS_PER_SECOND, static_cast<double>(frame), text.c_str(),
                     at.order, at.row);
}

bool WebHost::poll_key(uint16_t& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

bool WebHost::keep_running() {
  if (watchdog_.expired(last_frame_time_) || stop_requested_ || seek_) return false;
  if (fast_forward_) {
    step_aside_if_due();
    return true;
  }
  if (realtime()) return true;
  if (settings_.stop_after_frame != 0 && last_frame_number_ >= settings_.stop_after_frame) {
    stopped_at_frame_ = true;
    return false;
  }
  step_aside_if_due();
  return true;
}

}  // namespace platform::host::web

// The page asks for a frame's pixels: the newest at least `delay_seconds` older than the newest
// of all. Gives the RGBA pixels (null before the first frame, or with no run) and, in `out`,
// width, height and the frame's number (zeros with no pixels).
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* kalvor_host_rendered_frame(double delay_seconds, int32_t* out) {
  using platform::host::web::showing;
  using platform::host::web::WebHost;
  const auto delay = static_cast<platform::Time>(std::max(0.0, delay_seconds) * static_cast<double>(platform::PS_PER_SECOND));
  const WebHost::Rendered r = showing ? showing->rendered_frame(delay) : WebHost::Rendered{};
  out[0] = r.width;
  out[1] = r.height;
  out[2] = static_cast<int32_t>(r.number);
  return r.rgba;
}

// The timeline bar, `width` x `height` RGBA pixels, as it stands for the frame the page shows
// (null with no run).
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* kalvor_host_timeline_bar(int width, int height) {
  using platform::host::web::showing;
  static std::vector<uint8_t> rgba;
  if (!showing || width <= 0 || height <= 0) return nullptr;
  platform::host::draw_timeline_bar(showing->timeline(), showing->shown_state(), width, height, rgba);
  return rgba.data();
}

// What the timeline shows for the frame on the page: machine milliseconds, music order and row,
// paused (0 or 1); zeros with no run.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvor_host_shown_state(int32_t* out) {
  using platform::host::web::showing;
  const platform::host::TimelineState state = showing ? showing->shown_state() : platform::host::TimelineState{};
  out[0] = static_cast<int32_t>(state.now / platform::PS_PER_MS);
  out[1] = state.position.order;
  out[2] = state.position.row;
  out[3] = state.paused ? 1 : 0;
}

// The run's timeline as JSON: {"length": seconds, "marks": [{"label", "time"}, ...]}, machine
// seconds (an empty one with no run).
extern "C" EMSCRIPTEN_KEEPALIVE const char* kalvor_host_timeline_json() {
  using platform::host::web::showing;
  static std::string json;
  const platform::host::Timeline timeline = showing ? showing->timeline() : platform::host::Timeline{};
  auto seconds = [](platform::Time t) { return std::to_string(static_cast<double>(t) / platform::PS_PER_SECOND); };
  json = "{\"length\":" + seconds(timeline.length) + ",\"marks\":[";
  for (const platform::host::TimelineMark& m : timeline.marks) {
    if (json.back() == '}') json += ',';
    json += "{\"label\":\"" + m.label + "\",\"time\":" + seconds(m.time) + "}";
  }
  json += "]}";
  return json.c_str();
}

// The bar's height for a picture `picture_height` pixels high, as the window has it.
extern "C" EMSCRIPTEN_KEEPALIVE int kalvor_host_timeline_bar_height(int picture_height) {
  return platform::host::timeline_bar_height(picture_height);
}
