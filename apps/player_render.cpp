#include "apps/player_render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "apps/music_report.h"
#include "apps/song_watch.h"
#include "platform/host/music_watchdog.h"
#include "platform/host/progress.h"
#include "platform/host/wav_writer.h"
#include "platform/sound_card.h"
#include "sound/entries.h"
#include "sound/program.h"
#include "sound/sequencer.h"
#include "sound/state.h"

namespace apps {

namespace {

constexpr uint8_t SILENCE = 0x80;
// A whole song renders in a fraction of a second, in some 30,000 pieces of the card's bytes:
// stating the WAV's sizes after each cost two system calls apiece, more than the rendering, and
// at every 4 KiB the system calls were still a quarter of a render's CPU time. At 64 KiB (three
// seconds of mono sound) a render killed midway leaves a file whose header states up to that
// much less than it holds; a render that ends, however it ends, states every byte.
constexpr size_t WAV_SIZES_EVERY = 64 * 1024;

class RenderHost : public platform::Host {
 public:
  RenderHost(std::string path, double limit_seconds) : path_(std::move(path)), limit_seconds_(limit_seconds) {}

  void audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) override {
    watchdog_.heard();
    if (failed_) return;
    if (!wav_.is_open()) {
      channels_ = stereo ? 2 : 1;
      if (!wav_.open(path_, byte_rate / channels_, static_cast<uint16_t>(channels_))) {
        fail();
        return;
      }
      byte_limit_ = static_cast<uint64_t>(std::ceil(limit_seconds_ * byte_rate));
      byte_rate_ = byte_rate;
    }
    const uint64_t written = wav_.data_bytes();
    size_t take = written >= byte_limit_ ? 0 : static_cast<size_t>(std::min<uint64_t>(count, byte_limit_ - written));
    if (fade_bytes_ != 0) {
      take = std::min<size_t>(take, fade_bytes_ - faded_count_);
      faded_bytes(bytes, take);
    } else if (take != 0 && !wav_.write(bytes, take)) {
      fail();
    }
    note_fullness();
  }

  // From now on the output falls linearly to silence over `seconds`, and then the render is full.
  void start_fade(double seconds) {
    if (fade_bytes_ != 0 || byte_rate_ == 0) return;
    fade_bytes_ = std::max<uint64_t>(channels_, static_cast<uint64_t>(seconds * byte_rate_) / channels_ * channels_);
  }
  // Asked after every idle: kept up to date by the writes rather than worked out each time.
  bool full() const { return full_; }
  bool at_limit() const { return byte_rate_ != 0 && wav_.data_bytes() >= byte_limit_; }
  double seconds_written() const {
    return byte_rate_ == 0 ? 0.0 : static_cast<double>(wav_.data_bytes()) / byte_rate_;
  }
  bool finish() {
    if (!failed_ && wav_.is_open() && !wav_.close()) fail();
    return !failed_;
  }
  bool failed() const { return failed_; }
  const std::string& why_failed() const { return why_; }
  platform::host::MusicWatchdog& watchdog() { return watchdog_; }

 private:
  void faded_bytes(const uint8_t* bytes, size_t count) {
    faded_.assign(bytes, bytes + count);
    for (uint8_t& b : faded_) {
      // One gain per frame, so both sides of a stereo frame fall together.
      const uint64_t frame_start = faded_count_ / channels_ * channels_;
      const double gain = 1.0 - static_cast<double>(frame_start) / static_cast<double>(fade_bytes_);
      b = nearest_byte(SILENCE + (b - SILENCE) * gain);
      ++faded_count_;
    }
    if (!faded_.empty() && !wav_.write(faded_.data(), faded_.size())) fail();
  }
  // std::lround for the values a fade makes (0 to 255: the gain lies in (0, 1]), without the
  // library call: halves go up, and x less its whole part is exact in a double.
  static uint8_t nearest_byte(double x) {
    const auto whole = static_cast<unsigned>(x);
    return static_cast<uint8_t>(x - whole >= 0.5 ? whole + 1 : whole);
  }
  void note_fullness() { full_ = failed_ || (fade_bytes_ != 0 && faded_count_ >= fade_bytes_) || at_limit(); }
  void fail() {
    failed_ = true;
    full_ = true;
    why_ = std::strerror(errno);
  }

  std::string path_;
  std::string why_;
  platform::host::WavWriter wav_{WAV_SIZES_EVERY};
  platform::host::MusicWatchdog watchdog_;
  double limit_seconds_;
  uint64_t byte_limit_ = 0;
  uint32_t byte_rate_ = 0;
  uint32_t channels_ = 1;
  uint64_t fade_bytes_ = 0, faded_count_ = 0;
  std::vector<uint8_t> faded_;  // the last piece as faded, kept for its room
  bool failed_ = false;
  bool full_ = false;  // failed, faded out or at the limit: nothing more goes into the file
};

std::string progress_detail(double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f s of audio", seconds);
  return text;
}

// Follows the song during the render and says when a looping song has played `loops` times and
// the rest of the row it came back to as well.
class LoopEnd {
 public:
  explicit LoopEnd(int loops) : loops_(loops) {}
  ~LoopEnd() { sound::set_tick_observer({}); }
  void follow() { sound::set_tick_observer([this] { tick(sound::state()); }); }
  LoopEnd(const LoopEnd&) = delete;
  LoopEnd& operator=(const LoopEnd&) = delete;
  bool reached() const { return reached_; }

 private:
  void tick(const sound::SoundState& s) {
    watch_.tick(s);
    if (!watch_.row_read() || reached_) return;
    if (returned_) reached_ = true;  // the row after the one it came back to: that row has played
    else if (watch_.returns() >= loops_) returned_ = true;
  }
  SongWatch watch_;
  int loops_;
  bool returned_ = false, reached_ = false;
};

}  // namespace

RenderOutcome render_module(const RenderJob& job) {
  RenderHost host(job.out, job.seconds.value_or(DEFAULT_RENDER_LIMIT_SECONDS));
  platform::Machine machine(job.machine, &host);
  RenderOutcome outcome;
  platform::host::Progress progress("render", job.seconds.value_or(job.expected_seconds));
  LoopEnd loop_end(job.loops);
  // After the song's end (or the end of the row it came back to) the ring still holds the last
  // lead of music: the card plays it before the render stops or fades.
  std::optional<platform::Time> tail_end;
  std::optional<platform::Time> fade_start;
  // Music that stops (a paused mode, a card whose interrupt or DMA goes elsewhere) ends the
  // render with the reason instead of a short or missing file.
  host.watchdog().set_probe([] { return platform::host::MusicPosition{sound::state().order, sound::state().row}; });
  // The watchdog looks every 10 ms of machine time, about as often as a display would, and the
  // progress line is told every machine second, not after every timer interrupt: the line's text
  // costs some two thousand instructions, and a render makes a machine second in well under the
  // tenth of a second the line waits between redraws.
  constexpr platform::Time LOOK_INTERVAL = 10 * platform::PS_PER_MS;
  constexpr platform::Time PROGRESS_INTERVAL = platform::PS_PER_SECOND;
  platform::Time next_look = 0, next_progress = 0;
  // The step runs after every idle, some 200,000 times a song: what it does each time is a few
  // compares; the lead's time is worked out only at the song's end or the loop's.
  const sound::SoundState& s = sound::state();
  const auto lead = [&] { return platform::PS_PER_SECOND * s.lead_bytes / machine.card()->byte_rate(); };
  const auto step = [&] {
    if (host.full()) return false;
    platform::idle();
    const platform::Time now = machine.now();
    if (!tail_end && s.play_state == sound::SONG_ENDED) tail_end = now + lead();
    if (tail_end && now >= *tail_end) return false;
    if (!job.seconds && !fade_start && !tail_end && loop_end.reached()) fade_start = now + lead();
    if (fade_start && now >= *fade_start) host.start_fade(RENDER_FADE_SECONDS);
    if (now < next_look) return true;
    next_look = now + LOOK_INTERVAL;
    if (now >= next_progress) {
      next_progress = now + PROGRESS_INTERVAL;
      progress.update(host.seconds_written(), progress_detail(host.seconds_written()));
    }
    if (host.watchdog().expired(now)) {
      const platform::host::MusicWatchdog& w = host.watchdog();
      outcome.stalled = music_stall_message(machine, s, w.stall(), w.last_position(), job.machine.command_tail);
      return false;
    }
    return true;
  };
  outcome.played = sound::play_module(machine, job.machine.command_tail,
                                      sound::PlayHooks<decltype(step)>{[&] { loop_end.follow(); }, step});
  outcome.hit_limit = !job.seconds && !tail_end && !fade_start && host.at_limit();
  outcome.seconds = host.seconds_written();
  if (outcome.played == sound::PlayResult::Played) progress.complete(progress_detail(outcome.seconds));
  progress.finish();
  outcome.written = outcome.played != sound::PlayResult::Played || host.finish();
  if (!outcome.written) outcome.write_error = host.why_failed();
  return outcome;
}

}  // namespace apps
