/*
 * Emulates the card's command port, sample output and mixer against machine time. Bytes written to
 * the command port are gathered until a command has its arguments; the command then sets the
 * sample clock, starts or halts output, or queues reply bytes. Output does no work per byte:
 * sync() works out how many are due, takes them from the DMA channel together and passes them to
 * the host in chunks. The event and sync times are computed from the same state, so code that
 * changes that state has to have the machine reschedule the card.
 */
#include "platform/sound_card.h"

#include <algorithm>

namespace platform {

namespace {
constexpr uint16_t MIXER_INDEX = 0x4;
constexpr uint16_t MIXER_DATA = 0x5;
constexpr uint16_t DSP_RESET = 0x6;
constexpr uint16_t DSP_READ = 0xA;
constexpr uint16_t DSP_WRITE = 0xC;
constexpr uint16_t DSP_STATUS = 0xE;

constexpr uint8_t RESET_ANSWER = 0xAA;
constexpr uint8_t MIXER_MASTER = 0x22;
constexpr uint8_t MIXER_VOLUME_02 = 0x02;

// Argument bytes each command takes before it runs.
uint8_t arguments_of(uint8_t command) {
  // A code not listed runs as soon as it arrives, so any operand bytes sent after it would be
  // taken as commands themselves.
  switch (command) {
    case 0x40: return 1;
    case 0x14:
    case 0x48: return 2;
    default: return 0;
  }
}
}  // namespace

SoundCard::SoundCard(Machine& machine, const MachineConfig& config, DmaChannel& dma)
    : machine_(machine),
      dma_(dma),
      base_(config.card_port),
      irq_(config.card_irq),
      dma_channel_(static_cast<uint8_t>(config.card_dma & 3)),
      has_mixer_(config.card == CardKind::Stereo) {
  mixer_[MIXER_MASTER] = 0x99;
  mixer_[MIXER_VOLUME_02] = 0x99;
  machine_.map_ports(base_, 16, this);
}

// While output runs this is the time of the block's last byte, not the next one: with 3 bytes
// left, the next due at 1000 us and a 100 us period, it gives 1200 us. bytes_left_ is at least 1
// whenever output_running_ is set, so the subtraction cannot wrap.
Time SoundCard::next_event() const {
  Time next = NEVER;
  if (answer_pending_) next = read_ready_at_;
  if (output_running_) next = std::min(next, next_byte_at_ + static_cast<Time>(bytes_left_ - 1) * byte_period());
  return next;
}

Time SoundCard::fire_event() {
  sync(machine_.now());
  return SoundCard::next_event();
}

Time SoundCard::next_sync() const {
  Time next = NEVER;
  if (answer_pending_) next = read_ready_at_;
  if (output_running_) next = std::min(next, next_byte_at_);
  return next;
}

bool SoundCard::audible() const {
  if (!speaker_on_) return false;
  if (has_mixer_ && mixer_[MIXER_MASTER] == 0 && mixer_[MIXER_VOLUME_02] == 0) return false;
  return true;
}

// A sync that moves next_event() (the reset answer shown, a stall, the block's end) tells the
// machine: after a sync it asks for the next sync only.
void SoundCard::sync(Time now) {
  if (answer_pending_ && now >= read_ready_at_) {
    answer_pending_ = false;
    machine_.reschedule(*this);
  }
  if (!output_running_ || next_byte_at_ > now) return;
  const Time period = byte_period();
  // Counts the tick at next_byte_at_ itself: due at 1000 us, now 1250 us and a 100 us period give
  // 250 / 100 + 1 = 3 slots, at 1000, 1100 and 1200 us.
  const Time slots = (now - next_byte_at_) / period + 1;
  const auto due = static_cast<size_t>(std::min<Time>(slots, bytes_left_));
  // The DMA channel's mask cannot change between two syncs: the slots due are taken in one go.
  const size_t start = audio_count_;
  if (audio_out_.size() < start + due) audio_out_.resize(start + due);
  const size_t taken = dma_.read(audio_out_.data() + start, due);
  audio_count_ = start + taken;
  // Silencing comes after the DMA read, so a muted block still uses up its bytes and ends on time.
  if (!audible()) std::fill_n(audio_out_.data() + start, taken, SILENCE);
  bytes_played_ += taken;
  bytes_left_ -= static_cast<uint32_t>(taken);
  // A masked channel stalls the card: every slot up to now passes with nothing taken, and the
  // block ends that much later.
  next_byte_at_ += (taken < due ? slots : static_cast<Time>(due)) * period;
  if (bytes_left_ == 0) {
    output_running_ = false;
    irq_pending_ = true;
    machine_.raise_irq(irq_);
  }
  if (taken < due || !output_running_) machine_.reschedule(*this);
  if (audio_count_ >= AUDIO_CHUNK || !output_running_) flush_audio();
}

void SoundCard::flush_audio() {
  if (audio_count_ == 0) return;
  machine_.host().audio(audio_out_.data(), audio_count_, byte_rate(), stereo());
  audio_count_ = 0;
}

bool SoundCard::pollable(uint16_t port) const {
  // A port below the base wraps to a large offset and matches nothing.
  const uint16_t offset = static_cast<uint16_t>(port - base_);
  return offset == DSP_STATUS;
}

uint8_t SoundCard::in(uint16_t port) {
  const Time now = machine_.now();
  // The ready time hides only a reset answer still on its way; once it has passed, bytes queued by
  // later commands can be read at once.
  const bool byte_waiting = !read_queue_.empty() && now >= read_ready_at_;
  switch (static_cast<uint16_t>(port - base_)) {
    case MIXER_INDEX: return has_mixer_ ? mixer_index_ : 0xFF;
    case MIXER_DATA: return has_mixer_ ? mixer_[mixer_index_] : 0xFF;
    case DSP_READ: {
      if (!byte_waiting) return 0xFF;
      const uint8_t value = read_queue_.front();
      read_queue_.erase(read_queue_.begin());
      return value;
    }
    case DSP_WRITE: return 0x7F;
    case DSP_STATUS:
      if (irq_pending_) {
        irq_pending_ = false;
        machine_.lower_irq(irq_);
      }
      return byte_waiting ? 0xFF : 0x7F;
    default: return 0xFF;
  }
}

void SoundCard::out(uint16_t port, uint8_t value) {
  switch (static_cast<uint16_t>(port - base_)) {
    case MIXER_INDEX:
      if (has_mixer_) mixer_index_ = value;
      return;
    case MIXER_DATA:
      if (has_mixer_) mixer_[mixer_index_] = value;
      return;
    case DSP_RESET:
      if (value & 1) {
        reset_high_ = true;
      } else if (reset_high_) {
        reset_high_ = false;
        reset_dsp();
      }
      return;
    case DSP_WRITE: write_command_byte(value); return;
    default: return;
  }
}

void SoundCard::reset_dsp() {
  // The time constant, the clock's origin, the high-speed block size and the mixer registers all
  // survive a reset.
  halt_output();
  // A reset also drops a block-end request nobody acknowledged: a later start must not begin
  // with a stale card interrupt.
  if (irq_pending_) {
    irq_pending_ = false;
    machine_.lower_irq(irq_);
  }
  speaker_on_ = false;
  command_ = 0;
  arguments_needed_ = 0;
  arguments_taken_ = 0;
  read_queue_.assign(1, RESET_ANSWER);
  read_ready_at_ = machine_.now() + RESET_ANSWER_DELAY;
  answer_pending_ = true;
  machine_.reschedule(*this);
}

void SoundCard::offer_byte(uint8_t value) { read_queue_.push_back(value); }

void SoundCard::write_command_byte(uint8_t value) {
  // Zero can mean "no command waiting" because no command with arguments has the code 0.
  if (command_ != 0) {
    arguments_[arguments_taken_++] = value;
    if (arguments_taken_ == arguments_needed_) {
      const uint8_t command = command_;
      command_ = 0;
      run_command(command);
    }
    return;
  }
  arguments_needed_ = arguments_of(value);
  arguments_taken_ = 0;
  if (arguments_needed_ == 0) {
    run_command(value);
  } else {
    command_ = value;
  }
}

void SoundCard::run_command(uint8_t command) {
  // Low byte first: 14h, FFh, 07h gives 07FFh and so starts 2048 bytes. After a one-argument
  // command the high byte is left over from earlier and goes unused.
  const uint16_t word = static_cast<uint16_t>(arguments_[0] | (arguments_[1] << 8));
  switch (command) {
    case 0x40: set_time_constant(arguments_[0]); break;
    case 0x14: start_output(word + 1u); break;
    case 0x48: high_speed_block_ = word; break;
    case 0x91: start_output(high_speed_block_ + 1u); break;
    case 0xD0: halt_output(); break;
    case 0xD1: speaker_on_ = true; break;
    case 0xD3: speaker_on_ = false; break;
    case 0xE1:
      offer_byte(has_mixer_ ? 3 : 2);
      offer_byte(has_mixer_ ? 2 : 1);
      break;
    default: break;
  }
  machine_.reschedule(*this);
}

void SoundCard::set_time_constant(uint8_t time_constant) {
  // During output the origin becomes the next byte's time, so that byte stays where it was
  // scheduled and the new period applies after it.
  clock_origin_ = output_running_ ? next_byte_at_ : machine_.now();
  time_constant_ = time_constant;
}

Time SoundCard::next_tick() const {
  const Time now = machine_.now();
  if (now <= clock_origin_) return clock_origin_;
  const Time period = byte_period();
  // Rounds up to a whole period: origin 0, period 100 us and now 250 us give 300 us, while exactly
  // 300 us stays 300 us.
  return clock_origin_ + (now - clock_origin_ + period - 1) / period * period;
}

void SoundCard::start_output(uint32_t length) {
  // A command during a running output restarts it on the next tick of the same clock.
  output_running_ = true;
  // Overwrites what was left of a running block, which therefore never raises its own end
  // interrupt.
  bytes_left_ = length;
  next_byte_at_ = next_tick();
}

void SoundCard::halt_output() {
  output_running_ = false;
  flush_audio();
}

}  // namespace platform
