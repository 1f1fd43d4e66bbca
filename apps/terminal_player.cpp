#include "apps/terminal_player.h"

#include <cstdio>

#include "platform/host/pc_keys.h"
#include "platform/sound_card.h"
#include "sound/sequencer.h"

namespace apps {

namespace {

using platform::host::KeyName;
using platform::host::TerminalKey;

constexpr uint16_t ESC_KEY = 0x011B;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);

platform::host::RealtimeSettings no_window() {
  platform::host::RealtimeSettings s;
  s.window = false;
  return s;
}

double seconds(platform::Time t) { return static_cast<double>(t) / platform::PS_PER_SECOND; }

}  // namespace

TerminalPlayerHost::TerminalPlayerHost(PlaySettings settings, platform::host::KeyInput& keys,
                                       platform::host::StatusBlock* block)
    : RealtimeHost(no_window()), settings_(std::move(settings)), keys_(keys), block_(block) {
  view_.file = settings_.file;
  view_.file_number = settings_.file_number;
  view_.file_count = settings_.file_count;
  view_.length = settings_.length;
  view_.header = read_module_header(settings_.file);
  sound::set_tick_observer([this] { on_tick(sound::state()); });
}

TerminalPlayerHost::~TerminalPlayerHost() { sound::set_tick_observer({}); }

void TerminalPlayerHost::on_tick(const sound::SoundState& s) {
  const platform::Time now = platform::machine().now();
  if (last_tick_ && s.play_state == sound::PLAYING) view_.elapsed += seconds(now - *last_tick_);
  last_tick_ = now;
  watch_.tick(s);
  if (watch_.row_read()) {
    view_.order = watch_.read_order();
    view_.row = watch_.read_row();
  }
}

void TerminalPlayerHost::audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) {
  RealtimeHost::audio(bytes, count, byte_rate, stereo);
  audio_started_ = true;
}

bool TerminalPlayerHost::poll_key(uint16_t& key) {
  if (!reached_) {
    reached_ = true;  // the program has started the music and waits for keys
    refresh(true);
  }
  apply_pending_jump();
  TerminalKey typed;
  while (keys_.next(typed)) {
    const HostAction action = host_key(typed);
    if (action == HostAction::EndRun) {
      key = end_run(after_);
      return true;
    }
    if (action == HostAction::Done) {
      refresh(true);
      continue;
    }
    // The program reads ASCII codes only: cursor and function keys mean nothing to it.
    if (typed.name != KeyName::Char) continue;
    key = platform::host::pc_key(typed);
    if (typed.code == '9') repeat_asked_ = true;
    refresh(true);
    return true;
  }
  if (keys_.ended()) {
    view_.note = "end of input: no more keys can come";
    key = end_run(AfterRun::InputEnded);
    return true;
  }
  if (song_over()) {
    key = end_run(AfterRun::Next);
    return true;
  }
  refresh(false);
  return false;
}

TerminalPlayerHost::HostAction TerminalPlayerHost::host_key(const TerminalKey& key) {
  if (key.name == KeyName::Right || key.name == KeyName::Left) {
    jump_to_order(view_.order + (key.name == KeyName::Right ? 1 : -1));
    return HostAction::Done;
  }
  if (key.name != KeyName::Char) return HostAction::NotMine;
  switch (key.code) {
    case 'q':
      after_ = AfterRun::Quit;
      view_.note = "quit";
      return HostAction::EndRun;
    case 'n':
      after_ = AfterRun::Next;
      view_.note = "next file";
      return HostAction::EndRun;
    case 'p':
      after_ = AfterRun::Previous;
      view_.note = "previous file";
      return HostAction::EndRun;
    case 'h':
    case '?':
      view_.help = !view_.help;
      if (!block_) {  // no status display to show it in: the lines go out as they are
        for (const std::string& line : HOST_KEY_HELP) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      }
      return HostAction::Done;
    default: return HostAction::NotMine;
  }
}

void TerminalPlayerHost::jump_to_order(int order) {
  const int last = sound::state().song_length - 1;
  if (order < 0 || order > last) {
    view_.note = order < 0 ? "already at the first order" : "already at the last order";
    return;
  }
  jump_.request(order);
  apply_pending_jump();
}

void TerminalPlayerHost::apply_pending_jump() {
  const std::optional<int> order = jump_.apply();
  if (!order) return;
  view_.note = "order " + std::to_string(*order) + " from the next row (host jump)";
  if (settings_.length && settings_.length->order_start[*order] >= 0) view_.elapsed = settings_.length->order_start[*order];
  view_.order = *order;
  view_.row = 0;
  // Rows come again after a jump back: that is the user's doing, not the song's return.
  watch_.jumped(static_cast<uint8_t>(*order), 0);
}

// The song has ended (or come back to a row already played) and the user has not asked it to go
// on: once the card has played what was mixed before that moment, the run ends.
bool TerminalPlayerHost::song_over() {
  if (settings_.stay || repeat_asked_) return false;
  const bool ended = watch_.ended();
  if (!ended && watch_.returns() == 0) return false;
  const platform::Time now = platform::machine().now();
  if (!over_at_) {
    const sound::SoundState& s = sound::state();
    const platform::SoundCard* card = platform::machine().card();
    const uint32_t byte_rate = card ? card->byte_rate() : 0;
    const platform::Time tail = byte_rate ? platform::PS_PER_SECOND * s.lead_bytes / byte_rate : 0;
    over_at_ = now + tail;
    view_.note = ended ? "song ended" : "song came back to a row already played";
    if (settings_.file_number < settings_.file_count) view_.note += ": next file";
  }
  return now >= *over_at_;
}

uint16_t TerminalPlayerHost::end_run(AfterRun after) {
  after_ = after;
  refresh(true);
  return ESC_KEY;
}

void TerminalPlayerHost::refresh(bool force) {
  read_sound_state(sound::state(), view_);
  // The audio device opens at the card's first bytes and may say it is missing on the terminal:
  // the block starts below that line rather than being pushed out of place by it.
  if (!block_ || !audio_started_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < REDRAW_INTERVAL) return;
  last_draw_ = now;
  block_->draw(status_lines(view_));
}

}  // namespace apps
