#include "platform/host/realtime_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/host/audio_queue.h"
#include "platform/host/drift_clock.h"
#include "platform/host/frame_render.h"
#include "platform/host/pause_fade.h"
#include "platform/host/pc_keys.h"
#include "platform/host/png_writer.h"
#include "platform/host/program_name.h"
#include "platform/host/sdl_library.h"
#include "platform/host/stop_signal.h"
#include "platform/vga.h"

namespace platform::host {

namespace {

// The clock steers the queue's mean level to its target; the level swings around the mean by
// half a device buffer either way, and by however much the card delivers at once.
constexpr double AUDIO_TARGET_SECONDS = 0.024;
constexpr double AUDIO_START_SECONDS = 0.030;
constexpr double AUDIO_CAPACITY_SECONDS = 0.040;
constexpr uint16_t DEVICE_BUFFER_FRAMES = 256;
// A machine asleep is woken before a retrace when the queue would fall below this (a device
// buffer and a little more), so that the card's bytes are there before the device asks for them.
constexpr double AUDIO_WAKE_LEVEL_SECONDS = 0.014;
// The steering looks at a smoothed level: the device takes its bytes in bursts.
constexpr double LEVEL_SMOOTHING = 0.1;
constexpr int SCREENSHOT_SCALE = 4;
constexpr auto DISPLAY_IDLE_WAIT = std::chrono::milliseconds(20);
// An audio device can take from milliseconds to (on some sound servers) two seconds from opening
// to its first take. Machine time stands still meanwhile, once the card has filled the queue to
// its start level, so no sound is lost and the queue does not overflow; past this limit the
// machine goes on regardless.
constexpr int64_t DEVICE_START_LIMIT_NS = 3'000'000'000;
// The timeline bar stays up this long after the last mouse move or key.
constexpr int64_t BAR_SHOWN_NS = 2'500'000'000;
constexpr int64_t BAR_HIDE_NS = 100'000'000;  // long enough for one present without it
constexpr auto PAUSE_POLL = std::chrono::milliseconds(50);
// The pointer over the picture hides after it has rested this long, and shows again when moved.
constexpr Uint32 POINTER_REST_MS = 2000;
constexpr int TITLE_BAR_ALLOWANCE = 40;

// Sound libraries under SDL (ALSA's above all) print their own complaints when no device is
// there; the host says what matters in one line of its own, so they are silenced meanwhile.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// Set by the first host that needs a window or audio; every SDL call comes after that.
const SdlLibrary* sdl = nullptr;

class SteadyTime : public TimeSource {
 public:
  int64_t now_ns() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  void sleep_until_ns(int64_t t) override {
    const int64_t now = now_ns();
    if (t > now) std::this_thread::sleep_for(std::chrono::nanoseconds(t - now));
  }
};

SteadyTime steady_time;

}  // namespace

int fitting_scale(int asked, int usable_width, int usable_height) {
  int scale = asked;
  while (scale > 1 && (display_width(scale) > usable_width || display_height(scale) + TITLE_BAR_ALLOWANCE > usable_height)) {
    --scale;
  }
  return std::max(scale, 1);
}

struct RealtimeHost::Impl {
  RealtimeSettings settings;
  DriftClock clock;
  TimeSource* time = &steady_time;
  int64_t host_ns() const { return time->now_ns(); }
  PositionProbe probe;
  MusicPosition position() const { return probe ? probe() : MusicPosition{}; }

  // --- seeking (machine thread)
  SeekWatch watch;
  std::atomic<bool> fast_forward{false};
  // --- control from the window (or any thread); the machine thread waits here while paused
  mutable std::mutex control;
  std::condition_variable control_changed;
  bool paused = false;
  int steps = 0;
  std::optional<SeekPoint> seek;
  std::optional<Time> seeking_to;         // where the seek asked for goes, until it is shown
  std::atomic<bool> seek_asked{false};
  std::atomic<bool> audio_paused{false};
  PauseFade fade;                         // callback thread

  // --- timeline bar (display thread; the state comes with each frame)
  Timeline timeline;
  TimelineState next_state, shown_state;
  int64_t bar_until_ns = 0;
  SDL_Texture* bar_texture = nullptr;
  int bar_w = 0, bar_h = 0;
  std::vector<uint8_t> bar_rgba;

  // --- window
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // the picture at the size it is shown
  int texture_w = 0, texture_h = 0;
  RgbImage scaled_image;           // display thread
  bool redraw = false;             // the window lost or changed what it showed
  // The machine runs on a thread of its own while this (the window's) thread shows its frames:
  // a slow present never holds the machine, and so never the card's bytes, up.
  std::atomic<bool> closed{false};
  bool video_ready = false;
  Uint32 pointer_moved_ms = 0;
  bool pointer_shown = true;
  RgbImage frame_image;           // the frame on show (display thread)
  std::mutex handover;            // guards the three below
  std::condition_variable frame_waiting;
  RgbImage next_frame;            // the newest frame the machine made
  bool next_frame_new = false;
  bool machine_done = false;
  std::deque<uint16_t> keys;
  std::mutex keys_lock;
  RgbImage rendered;              // machine thread's own render target

  // --- audio
  bool audio_subsystem = false;
  SDL_AudioDeviceID device = 0;
  uint32_t byte_rate = 0;
  bool stereo = false;
  bool playing = false;                  // the device is open and unpaused
  std::atomic<bool> consuming{false};     // the device has begun taking bytes from the queue
  int64_t start_wait_since_ns = 0;
  // Once per process: a player runs one host per file, and the missing device is the same for all.
  static inline bool audio_failed_said = false;
  std::unique_ptr<AudioQueue> queue;
  // A take that found the queue short is an underrun only if the card goes on playing after it:
  // when the card stops (the end of the music) the queue drains by design.
  std::atomic<bool> short_take{false};
  uint64_t underruns = 0;
  // Levels the device saw, before and after each of its takes, summed until the next retrace:
  // their mean is the queue's mean level over that time.
  std::atomic<uint64_t> level_sum{0};
  std::atomic<uint64_t> level_samples{0};
  uint64_t dropped = 0;
  bool pushed_since_frame = false;  // the card played since the last retrace: the level counts
  double smoothed_level = 0;
  AudioStats stats;

  static void callback(void* self, Uint8* stream, int length) {
    auto* impl = static_cast<Impl*>(self);
    const size_t want = static_cast<size_t>(length);
    if (!impl->consuming.load(std::memory_order_acquire)) {
      if (impl->level_seconds() < AUDIO_START_SECONDS) {
        std::fill(stream, stream + want, uint8_t{0x80});
        return;
      }
      impl->consuming.store(true, std::memory_order_release);
    }
    const bool pausing = impl->audio_paused.load(std::memory_order_acquire);
    if (impl->fade.silent(pausing)) {
      std::fill(stream, stream + want, uint8_t{0x80});  // the queue keeps its bytes for the resume
      return;
    }
    const size_t before = impl->queue->size();
    const size_t got = impl->queue->pop(stream, want);
    impl->level_sum.fetch_add(before + (before - got), std::memory_order_relaxed);
    impl->level_samples.fetch_add(2, std::memory_order_relaxed);
    if (got < want) {
      std::fill(stream + got, stream + want, uint8_t{0x80});
      impl->short_take.store(true, std::memory_order_release);
    }
    if (impl->fade.fading(pausing)) impl->fade.apply(stream, want, impl->byte_rate, pausing);
  }

  void close_audio() {
    if (device) sdl->CloseAudioDevice(device);
    device = 0;
    playing = false;
    consuming = false;
  }

  static SDL_AudioSpec device_spec(int freq, int channels, void* self) {
    SDL_AudioSpec spec{};
    spec.freq = freq;
    spec.format = AUDIO_U8;
    spec.channels = static_cast<Uint8>(channels);
    spec.samples = DEVICE_BUFFER_FRAMES;
    spec.callback = &Impl::callback;
    spec.userdata = self;
    return spec;
  }

  void open_audio(uint32_t rate, bool is_stereo) {
    close_audio();
    byte_rate = rate;
    stereo = is_stereo;
    queue = std::make_unique<AudioQueue>(static_cast<size_t>(rate * AUDIO_CAPACITY_SECONDS));
    const int channels = is_stereo ? 2 : 1;
    SDL_AudioSpec want = device_spec(static_cast<int>(rate / static_cast<uint32_t>(channels)), channels, this);
    {
      const QuietStderr quiet;
      device = sdl->OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts to the device
    }
    // Opening took host time the machine did not live through.
    clock.hold(host_ns());
    if (!device) {
      if (!audio_failed_said) {
        std::fprintf(stderr, "%s: no audio device (%s); playing on without sound\n", program_name().c_str(), sdl->GetError());
        audio_failed_said = true;
      }
      return;
    }
    stats.played = true;
    stats.sample_rate = static_cast<uint32_t>(want.freq);
    stats.channels = want.channels;
  }

  bool waiting_for_device(int64_t now) const {
    return playing && !consuming.load(std::memory_order_acquire) && level_seconds() >= AUDIO_START_SECONDS &&
           now - start_wait_since_ns < DEVICE_START_LIMIT_NS;
  }

  // The mean level the device saw since the last call, in seconds (none: no take since).
  std::optional<double> mean_level_seconds() {
    const uint64_t n = level_samples.exchange(0, std::memory_order_relaxed);
    const uint64_t sum = level_sum.exchange(0, std::memory_order_relaxed);
    if (n == 0 || byte_rate == 0) return std::nullopt;
    return static_cast<double>(sum) / static_cast<double>(n) / byte_rate;
  }

  // --- sleeping through the machine's own waits (machine thread)
  // Nobody sees what the machine does between two retraces except through the sound. A wait
  // for an event before the next retrace (a timer tick: over a thousand a second) sleeps on to
  // the retrace, or to when the sound queue would run low if that is sooner; on waking, the
  // machine lives through every event it slept past, in order. Meanwhile it sees the host clock
  // where its last wait ended, as if each wait had woken on time: the same machine times as a
  // host that woke for every tick, never a jump over several ticks at once.
  Time woken_to = 0;  // machine time the host last slept to
  Time waited_to = 0; // the end of the last wait the machine asked for
  void forget_sleep(Time at) { woken_to = waited_to = at; }

  // Host time to wake at: the next retrace, or sooner when the sound queue would run low.
  int64_t next_wake_ns(int64_t now) const {
    const Machine& m = machine();
    Time retrace = retrace_start_time(m.frame_number());
    if (retrace <= m.now()) retrace = retrace_start_time(m.frame_number() + 1);
    int64_t wake = clock.host_ns_when(retrace);
    if (device && playing && consuming.load(std::memory_order_acquire)) {
      // Below that level, wake at half the device's pace: sooner gains the card no bytes.
      const double half_take = DEVICE_BUFFER_FRAMES / 2.0 * (stereo ? 2 : 1) / byte_rate;
      const double spare = std::max(level_seconds() - AUDIO_WAKE_LEVEL_SECONDS, half_take);
      wake = std::min(wake, now + static_cast<int64_t>(spare * 1e9));
    }
    return wake;
  }

  double level_seconds() const {
    return queue && byte_rate ? static_cast<double>(queue->size()) / byte_rate : 0;
  }

  // The largest 4:3 area of the window, centred; the rest stays black.
  SDL_Rect picture_area() const {
    int w = 0, h = 0;
    sdl->GetRendererOutputSize(renderer, &w, &h);
    SDL_Rect r{0, 0, w, w * 3 / 4};
    if (r.h > h) {
      r.h = h;
      r.w = h * 4 / 3;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
  }

  // The picture is scaled sharp here, as the video export and the screenshots scale it, and
  // shown pixel for pixel: the same pixels on every renderer, and on a software one (a virtual
  // X server's) a fraction of the cost of scaling on the renderer in two passes.
  void present() {
    const SDL_Rect area = picture_area();
    if (area.w <= 0 || area.h <= 0) return;
    scale_sharp(frame_image, area.w, area.h, scaled_image);
    if (area.w != texture_w || area.h != texture_h) {
      if (texture) sdl->DestroyTexture(texture);
      texture = sdl->CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
      texture_w = area.w;
      texture_h = area.h;
    }
    sdl->SetRenderDrawColor(renderer, 0, 0, 0, 255);
    sdl->RenderClear(renderer);
    if (texture) {
      sdl->UpdateTexture(texture, nullptr, scaled_image.rgb.data(), area.w * 3);
      sdl->RenderCopy(renderer, texture, nullptr, &area);
    }
    if (steady_time.now_ns() < bar_until_ns) draw_bar(area);
    sdl->RenderPresent(renderer);
    redraw = false;
  }

  SDL_Rect bar_area(const SDL_Rect& picture) const {
    const int h = timeline_bar_height(picture.h);
    return SDL_Rect{picture.x, picture.y + picture.h - h, picture.w, h};
  }

  void draw_bar(const SDL_Rect& picture) {
    const SDL_Rect bar = bar_area(picture);
    if (bar.w != bar_w || bar.h != bar_h || !bar_texture) {
      if (bar_texture) sdl->DestroyTexture(bar_texture);
      bar_texture = sdl->CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, bar.w, bar.h);
      if (!bar_texture) return;
      sdl->SetTextureBlendMode(bar_texture, SDL_BLENDMODE_BLEND);
      bar_w = bar.w;
      bar_h = bar.h;
    }
    TimelineState state = shown_state;
    state.paused = is_paused();
    draw_timeline_bar(timeline, state, bar.w, bar.h, bar_rgba);
    sdl->UpdateTexture(bar_texture, nullptr, bar_rgba.data(), bar.w * 4);
    sdl->RenderCopy(renderer, bar_texture, nullptr, &bar);
  }

  bool is_paused() const {
    const std::lock_guard<std::mutex> lock(control);
    return paused;
  }

  void set_paused(bool on) {
    {
      const std::lock_guard<std::mutex> lock(control);
      paused = on;
      steps = 0;
    }
    audio_paused.store(on, std::memory_order_release);
    control_changed.notify_all();
  }

  void step() {
    {
      const std::lock_guard<std::mutex> lock(control);
      if (!paused) return;
      ++steps;
    }
    control_changed.notify_all();
  }

  void ask_seek(SeekPoint point, std::optional<Time> to_time) {
    {
      const std::lock_guard<std::mutex> lock(control);
      seek = std::move(point);
      seeking_to = to_time;
    }
    seek_asked.store(true, std::memory_order_release);
    control_changed.notify_all();
  }

  // Where the keys count from: the point a seek goes to until it is shown, else the frame shown.
  Time key_reference() const {
    const std::lock_guard<std::mutex> lock(control);
    return seeking_to ? *seeking_to : shown_state.now;
  }

  // The machine thread, at each retrace shown: waits while paused (and no step, seek or end).
  void hold_while_paused() {
    std::unique_lock<std::mutex> lock(control);
    if (!paused || seek) return;
    while (paused && steps == 0 && !seek && !closed && !stop_requested()) control_changed.wait_for(lock, PAUSE_POLL);
    if (steps > 0) --steps;
    lock.unlock();
    clock.hold(host_ns());  // the pause took host time the machine did not live through
  }

  // The first retrace at the point: real time starts here, with an empty audio queue that the
  // card fills to its start level again.
  void arrive(Time frame_time) {
    fast_forward = false;
    clock.reset(host_ns(), frame_time);
    forget_sleep(frame_time);
    if (device) {
      sdl->LockAudioDevice(device);
      queue = std::make_unique<AudioQueue>(queue->capacity());
      consuming = false;
      sdl->UnlockAudioDevice(device);
      playing = false;
    }
    const std::lock_guard<std::mutex> lock(control);
    seeking_to.reset();
  }

  void seek_by_key(SDL_Keycode sym) {
    const SeekKey key = sym == SDLK_HOME ? SeekKey::Home : sym == SDLK_RIGHT ? SeekKey::Next : SeekKey::Previous;
    if (const std::optional<TimelineTarget> t = key_target(timeline, key, key_reference())) ask_seek(t->point, t->time);
  }

  void click(int x, int y) {
    const SDL_Rect bar = bar_area(picture_area());
    if (steady_time.now_ns() >= bar_until_ns || y < bar.y || y >= bar.y + bar.h || x < bar.x || x >= bar.x + bar.w) return;
    const TimelineTarget t = click_target(timeline, x - bar.x, bar.w, bar.h);
    ask_seek(t.point, t.time);
  }

  // The bar is the viewer's, timed by the wall clock whatever clock the machine follows.
  void show_bar() { bar_until_ns = steady_time.now_ns() + BAR_SHOWN_NS; }
  bool bar_changing() const { return steady_time.now_ns() < bar_until_ns + BAR_HIDE_NS; }

  // Window coordinates of a mouse event in the renderer's pixels (they differ on high-DPI screens).
  SDL_Point renderer_point(int x, int y) const {
    int ww = 0, wh = 0, rw = 0, rh = 0;
    sdl->GetWindowSize(window, &ww, &wh);
    sdl->GetRendererOutputSize(renderer, &rw, &rh);
    if (ww <= 0 || wh <= 0) return {x, y};
    return {x * rw / ww, y * rh / wh};
  }

  void screenshot() {
    RgbImage shot;
    scale_sharp(frame_image, display_width(SCREENSHOT_SCALE), display_height(SCREENSHOT_SCALE), shot);
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(name, sizeof name, "kalvor-%Y%m%d-%H%M%S", std::localtime(&now));
    std::string path = std::string(name) + ".png";
    for (int n = 2; std::filesystem::exists(path); ++n) path = std::string(name) + "-" + std::to_string(n) + ".png";
    if (write_png(path, shot)) {
      std::fprintf(stderr, "%s: screenshot saved to %s\n", program_name().c_str(),
                   std::filesystem::absolute(path).string().c_str());
    } else {
      std::fprintf(stderr, "%s: could not save a screenshot to %s\n", program_name().c_str(), path.c_str());
    }
  }

  // Space, `.`, Right, Left and Home are the host's: the program never sees them.
  bool host_key(SDL_Keycode sym, Uint16 mod) {
    if (mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT)) return false;
    switch (sym) {
      case SDLK_SPACE: set_paused(!is_paused()); return true;
      case SDLK_PERIOD: step(); return true;
      case SDLK_RIGHT:
      case SDLK_LEFT:
      case SDLK_HOME: seek_by_key(sym); return true;
      default: return false;
    }
  }

  void show_pointer(bool shown) {
    if (shown == pointer_shown) return;
    sdl->ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    pointer_shown = shown;
  }

  void pump_events() {
    SDL_Event e;
    while (sdl->PollEvent(&e)) {
      if (e.type == SDL_MOUSEMOTION) {
        pointer_moved_ms = sdl->GetTicks();
        show_pointer(true);
        show_bar();
      } else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                               e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        redraw = true;
      } else if (e.type == SDL_QUIT ||
          (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        closed = true;
      } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        const SDL_Point p = renderer_point(e.button.x, e.button.y);
        click(p.x, p.y);
        show_bar();
      } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        const SDL_Keycode sym = e.key.keysym.sym;
        const Uint16 mod = e.key.keysym.mod;
        show_bar();
        if (host_key(sym, mod)) continue;
        if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
          const bool full = sdl->GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          sdl->SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else if (sym == SDLK_F5 && (mod & KMOD_CTRL)) {
          if (video_ready) screenshot();
        } else if (sym > 0 && sym < 0x80 && !(mod & (KMOD_CTRL | KMOD_ALT))) {
          const std::lock_guard<std::mutex> lock(keys_lock);
          keys.push_back(pc_key(static_cast<uint8_t>(sym)));
        }
      }
    }
    if (pointer_shown && sdl->GetTicks() - pointer_moved_ms >= POINTER_REST_MS) show_pointer(false);
  }

  // The scale asked for, brought down to fit the desktop's usable area (the screen less panels
  // and docks), said once when it is.
  int scale_for_desktop(int asked) const {
    SDL_Rect usable{};
    if (sdl->GetDisplayUsableBounds(0, &usable) != 0) return asked;
    const int scale = fitting_scale(asked, usable.w, usable.h);
    if (scale != asked) {
      std::fprintf(stderr, "%s: --scale %d (%dx%d) does not fit the desktop's usable area (%dx%d); using --scale %d (%dx%d)\n",
                   program_name().c_str(), asked, display_width(asked), display_height(asked), usable.w, usable.h, scale,
                   display_width(scale), display_height(scale));
    }
    return scale;
  }
};

RealtimeHost::RealtimeHost(RealtimeSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = settings;
  impl_->clock.reset(impl_->host_ns(), 0);
}

void RealtimeHost::set_time_source(TimeSource* source) {
  impl_->time = source ? source : &steady_time;
  impl_->clock.reset(impl_->host_ns(), 0);
}

void RealtimeHost::set_position_probe(PositionProbe probe, bool position_rule) {
  impl_->probe = probe;
  watchdog_.set_probe(std::move(probe), position_rule);
}

void RealtimeHost::set_timeline(Timeline timeline) { impl_->timeline = std::move(timeline); }

void RealtimeHost::start_at(SeekPoint point) {
  Impl& s = *impl_;
  last_frame_time_ = 0;
  watchdog_.restart();
  s.forget_sleep(0);
  // From the start there is nothing to pass over: real time begins with the machine's.
  if (point.kind == SeekPoint::Kind::Start) {
    s.arrive(0);
    return;
  }
  s.watch = SeekWatch(std::move(point));
  s.fast_forward = true;
}

bool RealtimeHost::fast_forwarding() const { return impl_->fast_forward; }

std::optional<SeekPoint> RealtimeHost::take_seek() {
  Impl& s = *impl_;
  const std::lock_guard<std::mutex> lock(s.control);
  std::optional<SeekPoint> p;
  p.swap(s.seek);
  s.seek_asked = false;
  return p;
}

bool RealtimeHost::seek_asked() const { return impl_->seek_asked; }

void RealtimeHost::seek(SeekPoint point) { impl_->ask_seek(std::move(point), std::nullopt); }

void RealtimeHost::pause(bool on) { impl_->set_paused(on); }

bool RealtimeHost::paused() const { return impl_->is_paused(); }

void RealtimeHost::step_frame() { impl_->step(); }

void RealtimeHost::marker(Time time, uint64_t frame, std::string_view label) {
  (void)time;
  (void)frame;
  impl_->watch.marker(label);
}

RealtimeHost::~RealtimeHost() {
  Impl& s = *impl_;
  s.close_audio();
  if (s.bar_texture) sdl->DestroyTexture(s.bar_texture);
  if (s.texture) sdl->DestroyTexture(s.texture);
  if (s.renderer) sdl->DestroyRenderer(s.renderer);
  if (s.window) sdl->DestroyWindow(s.window);
  if (s.window || s.audio_subsystem) sdl->Quit();
}

bool RealtimeHost::open(std::string& error) {
  Impl& s = *impl_;
  if (s.settings.window || s.settings.audio) {
    std::string missing;
    sdl = load_sdl(missing);
    if (!sdl && s.settings.window) {
      error = missing;
      return false;
    }
    if (!sdl) {
      std::fprintf(stderr, "%s: no audio (%s); playing on without sound\n", program_name().c_str(), missing.c_str());
      s.settings.audio = false;
      s.audio_failed_said = true;
    }
  }
  if (sdl) sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C is the host's stop request
  if (s.settings.window) {
    const bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    // Without a Wayland session, do not let the Wayland client library complain about it.
    if (!driver_chosen && !std::getenv("WAYLAND_DISPLAY")) sdl->SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = sdl->GetError();
      return false;
    }
    // SDL's last resorts draw nowhere: unless asked for, they are no display.
    const std::string driver = sdl->GetCurrentVideoDriver() ? sdl->GetCurrentVideoDriver() : "";
    if (!driver_chosen && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
      sdl->QuitSubSystem(SDL_INIT_VIDEO);
      error = "no X11, Wayland or console display";
      return false;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int scale = s.scale_for_desktop(s.settings.scale);
    s.window = sdl->CreateWindow("kalvor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                display_width(scale), display_height(scale), flags);
    s.pointer_moved_ms = sdl->GetTicks();
    // The picture is finished on the CPU, so the renderer only copies it to the window: the
    // window's own surface does that in one copy, where a GL renderer uploads a texture and
    // draws it (on a software GL, as a virtual X server's, at several times the cost). SDL goes
    // on to its other renderers if this one cannot start; one chosen through SDL's own
    // variables is left as chosen.
    const bool renderer_chosen = std::getenv("SDL_RENDER_DRIVER") || std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
    if (!renderer_chosen && (driver == "x11" || driver == "wayland")) {
      sdl->SetHint(SDL_HINT_RENDER_DRIVER, "software");
      sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (s.window) s.renderer = sdl->CreateRenderer(s.window, -1, 0);
    if (!s.renderer) {
      error = sdl->GetError();
      if (s.window) sdl->DestroyWindow(s.window);
      s.window = nullptr;
      sdl->QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    sdl->SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    sdl->RenderClear(s.renderer);
    sdl->RenderPresent(s.renderer);
  }
  if (s.settings.audio) {
    {
      const QuietStderr quiet;
      s.audio_subsystem = sdl->InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!s.audio_subsystem) {
      std::fprintf(stderr, "%s: no audio (%s); playing on without sound\n", program_name().c_str(), sdl->GetError());
      s.audio_failed_said = true;
    }
  }
  s.clock.reset(s.host_ns(), 0);
  return true;
}

void RealtimeHost::video_frame(const VideoFrame& frame) {
  Impl& s = *impl_;
  last_frame_time_ = frame.time;
  if (s.fast_forward) {
    if (!s.watch.reached(frame.time, s.position())) return;
    s.arrive(frame.time);
  }
  if (s.device && s.consuming && s.pushed_since_frame) {
    // Steer the clock by the queue's mean level, seen through a slow average.
    if (const std::optional<double> mean = s.mean_level_seconds()) {
      s.smoothed_level += LEVEL_SMOOTHING * (*mean - s.smoothed_level);
      s.clock.set_rate(DriftClock::rate_for(s.smoothed_level, AUDIO_TARGET_SECONDS));
    }
    const double level = s.level_seconds();
    AudioStats& st = s.stats;
    st.lowest_ms = std::min(st.lowest_ms, level * 1000);
    st.highest_ms = std::max(st.highest_ms, level * 1000);
    st.lowest_rate = std::min(st.lowest_rate, s.clock.rate());
    st.highest_rate = std::max(st.highest_rate, s.clock.rate());
  }
  s.pushed_since_frame = false;
  if (s.window) {
    render_frame(frame, s.rendered);
    {
      const std::lock_guard<std::mutex> lock(s.handover);
      std::swap(s.rendered, s.next_frame);
      s.next_state = TimelineState{frame.time, s.position(), false};
      s.next_frame_new = true;
    }
    s.frame_waiting.notify_one();
  }
  s.hold_while_paused();
}

void RealtimeHost::run(const std::function<void()>& machine_work) {
  Impl& s = *impl_;
  if (!s.window) {
    machine_work();
    return;
  }
  std::exception_ptr failure;
  std::thread machine_thread([&] {
    try {
      machine_work();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(s.handover);
      s.machine_done = true;
    }
    s.frame_waiting.notify_one();
  });
  for (;;) {
    std::unique_lock<std::mutex> lock(s.handover);
    // Wake for each new frame; between frames (a machine held up) keep the window answering.
    s.frame_waiting.wait_for(lock, DISPLAY_IDLE_WAIT, [&] { return s.next_frame_new || s.machine_done; });
    if (s.machine_done) break;
    // Most loops draw every second retrace: the frames between are the same picture again,
    // and showing it again would change nothing on the screen.
    bool changed = false;
    if (s.next_frame_new) {
      std::swap(s.next_frame, s.frame_image);
      s.shown_state = s.next_state;
      s.next_frame_new = false;
      changed = s.frame_image.rgb != s.next_frame.rgb;
      s.video_ready = true;
    }
    lock.unlock();
    // While paused no frame comes: the bar still shows and hides.
    if (changed || (s.video_ready && (s.redraw || s.bar_changing()))) s.present();
    s.pump_events();
  }
  machine_thread.join();
  if (failure) std::rethrow_exception(failure);
}

void RealtimeHost::audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) {
  Impl& s = *impl_;
  watchdog_.heard();
  // Fast-forwarding nothing is heard; a step while paused is seen, not heard.
  if (!s.audio_subsystem || s.fast_forward || s.audio_paused) return;
  if (byte_rate != s.byte_rate || stereo != s.stereo) s.open_audio(byte_rate, stereo);
  if (!s.device) return;
  s.dropped += count - s.queue->push(bytes, count);
  if (s.short_take.exchange(false, std::memory_order_acq_rel)) ++s.underruns;
  s.pushed_since_frame = true;
  if (!s.playing) {
    // The device starts at once but takes from the queue only when it holds its start level.
    s.playing = true;
    s.start_wait_since_ns = s.host_ns();
    s.smoothed_level = AUDIO_TARGET_SECONDS;
    s.stats.lowest_ms = s.stats.highest_ms = AUDIO_START_SECONDS * 1000;
    sdl->PauseAudioDevice(s.device, 0);
  }
}

Time RealtimeHost::host_time() {
  Impl& s = *impl_;
  // Fast-forwarding the machine runs on its own clock: host time never leads it.
  if (s.fast_forward) return has_machine() ? machine().now() : 0;
  const int64_t now = s.host_ns();
  if (s.waiting_for_device(now)) {
    return s.clock.hold(now);  // machine time stands still until the device's first take
  }
  const Time real = s.clock.at(now);
  if (machine().now() < s.woken_to) return std::min(real, s.waited_to);  // living through a sleep
  return real;
}

void RealtimeHost::sleep_until(Time machine_time) {
  Impl& s = *impl_;
  if (s.fast_forward) return;
  while (s.waiting_for_device(s.host_ns())) {
    s.time->sleep_until_ns(s.host_ns() + 1'000'000);
    host_time();
  }
  if (machine_time <= s.woken_to) {
    s.waited_to = std::max(s.waited_to, machine_time);  // slept through already
    return;
  }
  s.time->sleep_until_ns(std::max(s.clock.host_ns_when(machine_time), s.next_wake_ns(s.host_ns())));
  s.woken_to = std::max(machine_time, s.clock.at(s.host_ns()));
  s.waited_to = machine_time;
}

bool RealtimeHost::poll_key(uint16_t& key) {
  Impl& s = *impl_;
  const std::lock_guard<std::mutex> lock(s.keys_lock);
  if (s.keys.empty()) return false;
  key = s.keys.front();
  s.keys.pop_front();
  return true;
}

bool RealtimeHost::keep_running() {
  if (watchdog_.expired(last_frame_time_)) return false;
  return !impl_->closed && !stop_requested() && !impl_->seek_asked;
}

bool RealtimeHost::window_closed() const { return impl_->closed; }

AudioStats RealtimeHost::audio_stats() const {
  AudioStats st = impl_->stats;
  st.target_ms = AUDIO_TARGET_SECONDS * 1000;
  st.capacity_ms = AUDIO_CAPACITY_SECONDS * 1000;
  st.underruns = impl_->underruns;
  st.dropped_bytes = impl_->dropped;
  return st;
}

}  // namespace platform::host
