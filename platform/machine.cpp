// The machine's core: memory, the routine registry, the port bus and the discrete-event clock
// with its interrupt windows. The devices and services live in their own files.
#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "platform/bios.h"
#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/ems.h"
#include "platform/keyboard.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/rtc.h"
#include "platform/sound_card.h"
#include "platform/vga.h"

namespace platform {

namespace {
// The routine segment's first offset and the spacing of registered routines (each gets a
// distinct far address, as a handler in a ROM would).
constexpr uint16_t ROUTINE_SEGMENT = 0xF000;
constexpr uint16_t FIRST_ROUTINE_OFFSET = 0x1000;
constexpr uint16_t ROUTINE_SPACING = 4;
// A real-time machine that runs this far ahead of the host clock (busy waits, skipped polls)
// sleeps until the host catches up.
constexpr Time REALTIME_LEAD = 2 * PS_PER_MS;

// The interrupt flag as pushed by INT or an interrupt and restored by IRET, also when a
// handler leaves by an exception (the program's exit unwinding through it).
class FlagsSaved {
 public:
  explicit FlagsSaved(bool& flag) : flag_(flag), saved_(flag) {}
  ~FlagsSaved() { flag_ = saved_; }
  FlagsSaved(const FlagsSaved&) = delete;
  FlagsSaved& operator=(const FlagsSaved&) = delete;

 private:
  bool& flag_;
  bool saved_;
};
}  // namespace

// What the machine knows of an attached device's schedule, as the device last told it.
struct Scheduled {
  Device* device;
  Time event;  // next_event()
  Time sync;   // next_sync()
};

// A recently called routine address: interrupt vectors and entries are called thousands of
// times a second, so a small direct-mapped table in front of the registry saves the hashing.
struct RoutineCacheEntry {
  uint32_t address = ~uint32_t{0};
  Routine* routine = nullptr;
};
constexpr size_t ROUTINE_CACHE_SIZE = 64;
size_t routine_cache_index(uint32_t address) { return (address >> 2) & (ROUTINE_CACHE_SIZE - 1); }

struct Machine::Impl {
  std::array<Device*, 0x10000> ports{};
  std::vector<Scheduled> schedule;  // attached devices, in the order they were attached
  std::unordered_map<uint32_t, std::unique_ptr<Routine>> routines;
  std::array<RoutineCacheEntry, ROUTINE_CACHE_SIZE> routine_cache{};
  // Routines replaced while a routine was running (it may have replaced itself): kept until the
  // outermost call returns.
  std::vector<std::unique_ptr<Routine>> retired_routines;
  unsigned routine_depth = 0;
  uint32_t next_routine_offset = FIRST_ROUTINE_OFFSET;

  // The earliest event and the earliest sync over the schedule. `schedule_stale` asks for every
  // entry to be read again (a fire_event() that left by an exception).
  // Equal times go to the device attached first.
  bool schedule_stale = false;
  // What the hot paths compare against: the earliest of both kinds, and the earliest sync, each
  // 0 while the schedule is stale so that the slow path reads it again.
  Time horizon = 0;
  Time sync_horizon = 0;
  Time earliest = NEVER;
  size_t earliest_slot = 0;
  Time earliest_sync = NEVER;
  size_t earliest_sync_slot = 0;

  // The scans keep their running minimum in locals: stores to the members inside the loop would
  // make the compiler reload the schedule's bounds on every entry.
  void find_earliest_event() {
    Time best = NEVER;
    size_t best_slot = 0;
    const Scheduled* entries = schedule.data();
    for (size_t i = 0, n = schedule.size(); i < n; ++i) {
      if (entries[i].event < best) {
        best = entries[i].event;
        best_slot = i;
      }
    }
    earliest = best;
    earliest_slot = best_slot;
  }
  void find_earliest_sync() {
    Time best = NEVER;
    size_t best_slot = 0;
    const Scheduled* entries = schedule.data();
    for (size_t i = 0, n = schedule.size(); i < n; ++i) {
      if (entries[i].sync < best) {
        best = entries[i].sync;
        best_slot = i;
      }
    }
    earliest_sync = best;
    earliest_sync_slot = best_slot;
  }
  void update_horizons() {
    horizon = schedule_stale ? 0 : std::min(earliest, earliest_sync);
    sync_horizon = schedule_stale ? 0 : earliest_sync;
  }
  void mark_stale() {
    schedule_stale = true;
    update_horizons();
  }
  void read_schedule(Scheduled& entry) {
    entry.event = entry.device->next_event();
    entry.sync = entry.device->next_sync();
    entry.device->sync_due_ = entry.sync;
  }
  // One entry has moved: the earliest of each kind changes without a scan unless the entry that
  // held it moved later.
  void refresh(size_t slot) {
    Scheduled& entry = schedule[slot];
    read_schedule(entry);
    if (entry.event < earliest || (entry.event == earliest && slot < earliest_slot)) {
      earliest = entry.event;
      earliest_slot = slot;
    } else if (slot == earliest_slot && entry.event != earliest) {
      find_earliest_event();
    }
    if (entry.sync < earliest_sync || (entry.sync == earliest_sync && slot < earliest_sync_slot)) {
      earliest_sync = entry.sync;
      earliest_sync_slot = slot;
    } else if (slot == earliest_sync_slot && entry.sync != earliest_sync) {
      find_earliest_sync();
    }
    update_horizons();
  }
  void refresh_all() {
    for (Scheduled& entry : schedule) read_schedule(entry);
    find_earliest_event();
    find_earliest_sync();
    schedule_stale = false;
    update_horizons();
  }

  // Poll detection: the sequence number counts every program-visible call.
  uint64_t call_sequence = 0;
  uint64_t last_in_sequence = ~uint64_t{0};
  uint16_t last_in_port = 0;
  uint8_t last_in_value = 0;

  uint64_t interrupts_taken = 0;
  uint64_t last_paced_retrace = 0;  // the retrace count at which pace_frame last returned

  std::unique_ptr<Bios> bios;
  std::unique_ptr<Pic> pic;
  std::unique_ptr<Pit> pit;
  std::unique_ptr<Rtc> rtc;
  std::unique_ptr<Vga> vga;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Dma> dma;
  std::unique_ptr<SoundCard> card;
  std::unique_ptr<Ems> ems;
};

Machine::Machine(MachineConfig config, Host* host)
    : config_(std::move(config)), host_(host), memory_(MEMORY_BYTES, 0), impl_(std::make_unique<Impl>()) {
  if (!host_) {
    default_host_ = std::make_unique<Host>();
    host_ = default_host_.get();
  }
  realtime_ = host_->realtime();
  // The BIOS first: it points every vector at a default handler that the devices then replace.
  impl_->bios = std::make_unique<Bios>(*this);
  impl_->pic = std::make_unique<Pic>(*this);
  attach(impl_->pic.get());  // no events, but its ports are the busiest of all
  impl_->pit = std::make_unique<Pit>(*this);
  impl_->rtc = std::make_unique<Rtc>(*this);
  impl_->vga = std::make_unique<Vga>(*this);
  impl_->keyboard = std::make_unique<Keyboard>(*this);
  impl_->dos = std::make_unique<Dos>(*this);
  impl_->dma = std::make_unique<Dma>(*this);
  attach(impl_->dma.get());
  if (config_.card != CardKind::None) {
    impl_->card = std::make_unique<SoundCard>(*this, config_, impl_->dma->channel_line(config_.card_dma));
    attach(impl_->card.get());
  }
  if (config_.ems) {
    impl_->ems = std::make_unique<Ems>(*this, config_.ems_pages);
    attach(impl_->ems.get());
  }
}

Machine::~Machine() {
  if (current::bound == this) current::bound = nullptr;
}

int Machine::exec(const ProgramImage& image, const std::function<void(Regs&)>& entry) {
  MachineScope scope(*this);
  return impl_->dos->exec(image, entry);
}

// --- memory and vectors ----------------------------------------------------------------------

FarPtr Machine::vector(uint8_t n) const {
  return FarPtr{read16(n * 4u), read16(n * 4u + 2)};
}

void Machine::set_vector(uint8_t n, FarPtr p) {
  write16(n * 4u, p.offset);
  write16(n * 4u + 2, p.segment);
}

// --- routines --------------------------------------------------------------------------------

FarPtr Machine::register_routine(Routine routine) {
  if (impl_->next_routine_offset > 0xFFFF) throw std::logic_error("routine segment full");
  const FarPtr where{static_cast<uint16_t>(impl_->next_routine_offset), ROUTINE_SEGMENT};
  impl_->next_routine_offset += ROUTINE_SPACING;
  place_routine(where, std::move(routine));
  return where;
}

void Machine::place_routine(FarPtr where, Routine routine) {
  Impl& s = *impl_;
  const uint32_t address = linear(where);
  std::unique_ptr<Routine>& slot = s.routines[address];
  // A running routine may be the one replaced (a handler re-hooking its vector): it stays alive
  // until the outermost call returns.
  if (slot && s.routine_depth > 0) s.retired_routines.push_back(std::move(slot));
  slot = std::make_unique<Routine>(std::move(routine));
  RoutineCacheEntry& cached = s.routine_cache[routine_cache_index(address)];
  if (cached.address == address) cached.routine = slot.get();
}

namespace {
// Counts the routines running; the outermost one's return lets go of replaced routines.
class RoutineCall {
 public:
  RoutineCall(unsigned& depth, std::vector<std::unique_ptr<Routine>>& retired) : depth_(depth), retired_(retired) {
    ++depth_;
  }
  ~RoutineCall() {
    if (--depth_ == 0 && !retired_.empty()) retired_.clear();
  }
  RoutineCall(const RoutineCall&) = delete;
  RoutineCall& operator=(const RoutineCall&) = delete;

 private:
  unsigned& depth_;
  std::vector<std::unique_ptr<Routine>>& retired_;
};
// A far call to an address where nothing was placed (or whose routine was taken back).
[[noreturn]] void no_routine_at(FarPtr where) {
  char text[64];
  std::snprintf(text, sizeof text, "no routine at %04X:%04X", where.segment, where.offset);
  throw std::logic_error(text);
}

}  // namespace

void Machine::call_far(FarPtr where, Regs& regs) {
  Impl& s = *impl_;
  ++s.call_sequence;
  const uint32_t address = linear(where);
  RoutineCacheEntry& cached = s.routine_cache[routine_cache_index(address)];
  if (cached.address != address) {
    const auto found = s.routines.find(address);
    if (found == s.routines.end()) no_routine_at(where);
    cached = {address, found->second.get()};
  }
  Routine& routine = *cached.routine;
  if (!routine) no_routine_at(where);
  const RoutineCall call(s.routine_depth, s.retired_routines);
  routine(regs);
}

// --- devices ---------------------------------------------------------------------------------

void Machine::attach(Device* device) {
  Impl& s = *impl_;
  if (device->scheduled_on_ != this) {
    device->scheduled_on_ = this;
    device->schedule_slot_ = s.schedule.size();
    s.schedule.push_back({device, NEVER, NEVER});
  }
  s.refresh(device->schedule_slot_);
}

void Machine::reschedule(Device& device) {
  if (device.scheduled_on_ == this) impl_->refresh(device.schedule_slot_);
}

void Machine::map_ports(uint16_t first, uint16_t count, Device* device) {
  for (uint32_t p = first; p < uint32_t{first} + count && p <= 0xFFFF; ++p) impl_->ports[p] = device;
}

// An AT routes the PC's IRQ 2 pin to the slave's line 1 (IRQ 9); the BIOS's int 71h handler
// passes it on to int 0Ah, so a program hooking the old vector still gets it.
static uint8_t routed_line(uint8_t line) { return line == 2 ? 9 : static_cast<uint8_t>(line & 15); }

void Machine::raise_irq(uint8_t line) { impl_->pic->raise(routed_line(line)); }
void Machine::lower_irq(uint8_t line) { impl_->pic->withdraw(routed_line(line)); }

Pic& Machine::pic() { return *impl_->pic; }
Pit& Machine::pit() { return *impl_->pit; }
Rtc& Machine::rtc() { return *impl_->rtc; }
Vga& Machine::vga() { return *impl_->vga; }
Keyboard& Machine::keyboard() { return *impl_->keyboard; }
Dos& Machine::dos() { return *impl_->dos; }
Bios& Machine::bios() { return *impl_->bios; }

Dma& Machine::dma() { return *impl_->dma; }
SoundCard* Machine::card() { return impl_->card.get(); }
Ems* Machine::ems() { return impl_->ems.get(); }

uint64_t Machine::frame_number() const { return impl_->vga->frame_number(); }

// --- the clock -------------------------------------------------------------------------------

Time Machine::next_event_time() {
  Impl& s = *impl_;
  if (s.schedule_stale) s.refresh_all();
  return s.earliest;
}

// The one place where devices catch up: before any port access (so what a device shows, or
// what it reads of another device's registers, is of the access's own time) and before any event
// fires (so nothing lazily kept falls behind an interrupt). Devices never bring each other up to
// date.
inline void Machine::catch_up(Time upto) {
  Impl& s = *impl_;
  if (s.sync_horizon > upto) return;
  if (s.schedule_stale) s.refresh_all();
  if (s.earliest_sync <= upto) catch_up_all(upto);
}

void Machine::catch_up_all(Time upto) {
  Impl& s = *impl_;
  for (size_t slot = 0; slot < s.schedule.size(); ++slot) {
    if (s.schedule[slot].sync > upto) continue;
    s.schedule[slot].device->sync(upto);
    s.refresh(slot);
  }
}

void Machine::take_interrupts() {
  Impl& s = *impl_;
  while (interrupt_flag_ && s.pic->may_interrupt()) {
    const int vector_number = s.pic->acknowledge();
    if (vector_number < 0) return;
    ++s.interrupts_taken;
    Regs frame;
    const FlagsSaved saved(interrupt_flag_);  // IRET restores the flags the interrupt found
    interrupt_flag_ = false;
    call_far(vector(static_cast<uint8_t>(vector_number)), frame);
  }
}

void Machine::run_until(Time target) {
  Impl& s = *impl_;
  for (;;) {
    if (interrupt_flag_ && s.pic->may_interrupt()) take_interrupts();
    const Time due = next_event_time();
    if (due > target) break;
    if (due > now_) now_ = due;
    // What happened before this moment first; what happens at it goes in attach order.
    if (s.earliest_sync < now_) {
      catch_up_all(now_ - 1);
      if (next_event_time() != due) continue;  // the catching up moved the schedule: look again
    }
    const size_t slot = s.earliest_slot;
    s.mark_stale();  // until the device has told its next event (it may throw)
    s.schedule[slot].device->fire_event();
    s.schedule_stale = false;
    s.refresh(slot);
  }
  if (target > now_) now_ = target;
  catch_up(now_);
  if (interrupt_flag_ && s.pic->may_interrupt()) take_interrupts();
}

// Most windows find nothing to do: no event and no catching up due by the target, no
// interrupt that could be taken. Then the clock just moves.
inline bool Machine::quiet_until(Time target) const {
  const Impl& s = *impl_;
  return target < s.horizon && !(interrupt_flag_ && s.pic->may_interrupt());
}

inline void Machine::pay(Time cost) {
  const Time target = now_ + cost;
  if (!realtime_ && quiet_until(target)) {
    now_ = target;
    return;
  }
  advance_to(target);
}

void Machine::advance(Time cost) { pay(cost); }

void Machine::advance_to(Time target) {
  if (realtime_) {
    const Time host_now = host_->host_time();
    if (host_now > target) {
      // Catch up with the host only where interrupts may come: a handler running with
      // interrupts off stays at its own pace, so the ticks it would swallow arrive one by one.
      if (interrupt_flag_) target = host_now;
    } else if (target > host_now + REALTIME_LEAD) {
      host_->sleep_until(target);
    }
  }
  if (quiet_until(target)) {
    now_ = target;
    return;
  }
  run_until(target);
}

void Machine::window() { advance(0); }

uint8_t Machine::in8(uint16_t port) {
  Impl& s = *impl_;
  Device* device = s.ports[port];
  uint8_t value = 0xFF;
  if (device) {
    catch_up(now_);
    value = device->in(port);
  }
  const bool polling = device && port == s.last_in_port && s.call_sequence == s.last_in_sequence &&
                       value == s.last_in_value && device->pollable(port);
  s.last_in_sequence = ++s.call_sequence;
  s.last_in_port = port;
  s.last_in_value = value;
  pay(PORT_ACCESS_COST);
  if (polling) {
    // Nothing can change this port before the next event: let the clock run to it.
    const Time due = next_event_time();
    if (due != NEVER && due > now_) advance(due - now_);
  }
  return value;
}

void Machine::out8(uint16_t port, uint8_t value) {
  Impl& s = *impl_;
  ++s.call_sequence;
  if (Device* device = s.ports[port]) {
    catch_up(now_);
    device->out(port, value);
  }
  pay(PORT_ACCESS_COST);
}

void Machine::int86(uint8_t vector_number, Regs& regs) {
  ++impl_->call_sequence;
  advance(SOFTWARE_INTERRUPT_COST);
  const FlagsSaved saved(interrupt_flag_);
  interrupt_flag_ = false;  // INT clears IF; services that wait set it again themselves
  call_far(vector(vector_number), regs);
}

void Machine::cli() {
  ++impl_->call_sequence;
  if (interrupt_flag_) window();
  interrupt_flag_ = false;
}

void Machine::sti() {
  ++impl_->call_sequence;
  interrupt_flag_ = true;
  window();
}

void Machine::idle() {
  Impl& s = *impl_;
  ++s.call_sequence;
  const uint64_t taken = s.interrupts_taken;
  window();
  if (s.interrupts_taken != taken) return;
  const Time due = next_event_time();
  if (due == NEVER) throw MachineStalled{};
  if (realtime_) host_->sleep_until(due);
  advance(due > now_ ? due - now_ : 0);
}

unsigned pace_retraces_for_fps(unsigned fps) {
  constexpr uint64_t DOTS_PER_FRAME = VGA_DOTS_PER_LINE * VGA_LINES_PER_FRAME;
  const uint64_t per_frame = DOTS_PER_FRAME * std::max(1u, fps);
  const uint64_t nearest = (2 * VGA_DOT_CLOCK_HZ + per_frame) / (2 * per_frame);
  return static_cast<unsigned>(std::max<uint64_t>(1, nearest));
}

// Frames are counted in retrace starts, when the display takes the picture. A frame drawn in
// time is shown from the retrace after the previous paced frame for exactly `retraces`
// refreshes; a frame that comes late (or the first of a loop) waits for the next retrace only,
// so that it is shown at least once and the next one starts on a retrace again. Pacing against
// the display rather than a clock of its own holds every frame for the same whole number of
// refreshes: a 1/35 s clock against the 70.09 Hz display held one frame in 405 for three.
void Machine::pace_frame(unsigned retraces) {
  Impl& s = *impl_;
  ++s.call_sequence;
  if (config_.pace_fps != 0) retraces = pace_retraces_for_fps(config_.pace_fps);
  const uint64_t shown = frame_number();
  uint64_t until = s.last_paced_retrace + std::max(1u, retraces);
  if (until <= shown) until = shown + 1;
  const Time target = retrace_start_time(until - 1);
  while (now_ < target) {
    const Time step_end = std::min(next_event_time(), target);
    if (realtime_) host_->sleep_until(step_end);
    advance(step_end > now_ ? step_end - now_ : 0);
  }
  s.last_paced_retrace = until;
}

void Machine::mark(std::string_view label) {
  ++impl_->call_sequence;
  host_->marker(now_, frame_number(), label);
}

// --- the current machine ---------------------------------------------------------------------

namespace current {
Machine* bound = nullptr;
void none() { throw std::logic_error("no machine is running"); }
}  // namespace current

bool has_machine() { return current::bound != nullptr; }

MachineScope::MachineScope(Machine& m) : previous_(current::bound) { current::bound = &m; }
MachineScope::~MachineScope() { current::bound = previous_; }

// --- snapshots -------------------------------------------------------------------------------

// What a run changes in the core outside memory and the devices. The routine registry is left
// out: programs place their routines at fixed addresses, so running the same program again puts
// back the same routines.
struct Machine::CoreState {
  Time now;
  bool interrupt_flag;
  uint64_t call_sequence;
  uint64_t last_in_sequence;
  uint16_t last_in_port;
  uint8_t last_in_value;
  uint64_t interrupts_taken;
  uint64_t last_paced_retrace;
};

std::shared_ptr<const Machine::CoreState> Machine::save_core() const {
  const Impl& s = *impl_;
  if (s.routine_depth != 0) throw std::logic_error("snapshot taken while a routine runs");
  return std::make_shared<const CoreState>(CoreState{now_, interrupt_flag_, s.call_sequence, s.last_in_sequence,
                                                     s.last_in_port, s.last_in_value, s.interrupts_taken,
                                                     s.last_paced_retrace});
}

void Machine::restore_core(const CoreState& state) {
  Impl& s = *impl_;
  if (s.routine_depth != 0) throw std::logic_error("snapshot restored while a routine runs");
  now_ = state.now;
  interrupt_flag_ = state.interrupt_flag;
  s.call_sequence = state.call_sequence;
  s.last_in_sequence = state.last_in_sequence;
  s.last_in_port = state.last_in_port;
  s.last_in_value = state.last_in_value;
  s.interrupts_taken = state.interrupts_taken;
  s.last_paced_retrace = state.last_paced_retrace;
  s.refresh_all();
}

}  // namespace platform
