// The machine's core: memory, the routine registry, the port bus and the discrete-event clock
// with its interrupt windows. The devices and services live in their own files.
#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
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
// The schedule keeps a bit per attached device.
constexpr size_t MAX_DEVICES = 64;
constexpr size_t NO_SLOT = MAX_DEVICES;  // after every slot in the schedule's order
}  // namespace

// The interrupt flag as pushed by INT or an interrupt and restored by IRET, also when a
// handler leaves by an exception (the program's exit unwinding through it).
class Machine::FlagsSaved {
 public:
  explicit FlagsSaved(Machine& machine) : machine_(machine), saved_(machine.interrupts_.flag) {}
  ~FlagsSaved() { machine_.set_interrupt_flag(saved_); }
  FlagsSaved(const FlagsSaved&) = delete;
  FlagsSaved& operator=(const FlagsSaved&) = delete;

 private:
  Machine& machine_;
  bool saved_;
};

// A recently called routine address: interrupt vectors and entries are called thousands of
// times a second, so a small direct-mapped table in front of the registry saves the hashing.
struct RoutineCacheEntry {
  uint32_t address = ~uint32_t{0};
  Routine* routine = nullptr;
};
constexpr size_t ROUTINE_CACHE_SIZE = 64;
size_t routine_cache_index(uint32_t address) { return (address >> 2) & (ROUTINE_CACHE_SIZE - 1); }

// Where an interrupt vector led when it was last taken: the vector's four bytes as they were then
// and the registry's entry for their address. An entry stays where it is in the registry and
// always holds the routine placed there last, so the bytes alone tell whether it still applies: a
// program that writes the vector, by whatever means, is looked up again.
struct VectorTarget {
  uint32_t bytes = 0;
  const std::unique_ptr<Routine>* entry = nullptr;
};
constexpr size_t VECTORS = 256;

void Machine::FreeZeroed::operator()(void* p) const { std::free(p); }

template <typename T>
Machine::ZeroedArray<T> Machine::zeroed_array(size_t count) {
  static_assert(std::is_trivially_default_constructible_v<T>);
  void* p = std::calloc(count, sizeof(T));
  if (!p) throw std::bad_alloc();
  return ZeroedArray<T>(static_cast<T*>(p));
}

// One kind of time (events or syncs) of every attached device, by slot, with a bit per slot whose
// time is not NEVER, so that scans visit only the few devices with something coming. The earliest
// time is kept with the one after it (over the other slots): the device that has just fired or
// synced is usually still the first to come (the 1024 Hz clock before the next retrace edge, the
// card's next byte with no other device syncing), and then its new time needs a compare, not a
// scan. Order is (time, slot): equal times go to the device attached first.
struct Machine::Schedule {
  std::vector<Time> times;
  uint64_t timed = 0;
  Time first = NEVER;
  size_t first_slot = 0;  // slot 0 when every time is NEVER
  Time second = NEVER;
  size_t second_slot = NO_SLOT;

  static bool before(Time a, size_t a_slot, Time b, size_t b_slot) { return a < b || (a == b && a_slot < b_slot); }

  void store(size_t slot, Time t) {
    times[slot] = t;
    const uint64_t bit = uint64_t{1} << slot;
    timed = (timed & ~bit) | (t != NEVER ? bit : 0);
  }
  // The running order stays in locals: stores to the members inside the loop would make the
  // compiler reload the bounds.
  void find_first_two() {
    Time best = NEVER, next = NEVER;
    size_t best_slot = NO_SLOT, next_slot = NO_SLOT;
    const Time* t = times.data();
    for (uint64_t left = timed; left != 0; left &= left - 1) {
      const auto i = static_cast<size_t>(std::countr_zero(left));
      if (t[i] < best) {
        next = best;
        next_slot = best_slot;
        best = t[i];
        best_slot = i;
      } else if (t[i] < next) {
        next = t[i];
        next_slot = i;
      }
    }
    first = best;
    first_slot = best_slot == NO_SLOT ? 0 : best_slot;
    second = next;
    second_slot = next_slot;
  }
  // One entry has moved: a scan only when the first or the second moved past the one after it.
  // An entry that kept its time changes nothing (most devices never sync, and a fired device's
  // lazy work seldom moves with its event).
  void move(size_t slot, Time t) {
    if (t == times[slot]) return;
    store(slot, t);
    if (slot == first_slot) {
      if (before(t, slot, second, second_slot)) first = t;
      else find_first_two();
    } else if (before(t, slot, first, first_slot)) {
      second = first;
      second_slot = first_slot;
      first = t;
      first_slot = slot;
    } else if (slot == second_slot) {
      if (t < second) second = t;
      else find_first_two();
    } else if (before(t, slot, second, second_slot)) {
      second = t;
      second_slot = slot;
    }
  }
};

struct Machine::Impl {
  explicit Impl(Machine& machine) : owner(machine) {}

  Machine& owner;
  ZeroedArray<Device*> ports = zeroed_array<Device*>(0x10000);  // all null: no device
  // Attached devices in the order they were attached, with what each last told of its
  // next_event() and next_sync().
  std::vector<Device*> devices;
  Schedule events;
  Schedule syncs;
  std::unordered_map<uint32_t, std::unique_ptr<Routine>> routines;
  std::array<RoutineCacheEntry, ROUTINE_CACHE_SIZE> routine_cache{};
  std::array<VectorTarget, VECTORS> vector_targets{};
  // Routines replaced while a routine was running (it may have replaced itself): kept until the
  // outermost call returns.
  std::vector<std::unique_ptr<Routine>> retired_routines;
  bool has_retired_routines = false;
  unsigned routine_depth = 0;
  [[gnu::noinline]] void let_go_of_retired_routines() {  // rare: kept out of every call's return
    retired_routines.clear();
    has_retired_routines = false;
  }
  uint32_t next_routine_offset = FIRST_ROUTINE_OFFSET;

  // `schedule_stale` asks for every entry to be read again (a fire_event() that left by an
  // exception).
  bool schedule_stale = false;

  // What the machine's inline paths compare against: each 0 while the schedule is stale, so
  // that the slow path reads it again.
  Time horizon() const { return schedule_stale ? 0 : std::min(events.first, syncs.first); }
  void update_horizons() {
    owner.window_horizon_ = owner.realtime_ ? 0 : horizon();
    owner.sync_horizon_ = schedule_stale ? 0 : syncs.first;
  }
  void mark_stale() {
    schedule_stale = true;
    owner.window_horizon_ = 0;
    owner.sync_horizon_ = 0;
  }
  void refresh(size_t slot) { refresh_fired(slot, devices[slot]->next_event()); }
  // After the device's fire_event(), which told its next event.
  void refresh_fired(size_t slot, Time next_event) {
    Device* device = devices[slot];
    events.move(slot, next_event);
    if (device->keeps_lazily_) syncs.move(slot, device->next_sync());
    update_horizons();
  }
  // After a sync the machine made: the device's next event has not moved, or it said so.
  void refresh_sync(size_t slot) {
    syncs.move(slot, devices[slot]->next_sync());
    update_horizons();
  }
  [[gnu::noinline]] void refresh_all() {  // rare: kept out of the hot loops
    for (size_t slot = 0; slot < devices.size(); ++slot) {
      events.store(slot, devices[slot]->next_event());
      syncs.store(slot, devices[slot]->next_sync());
    }
    events.find_first_two();
    syncs.find_first_two();
    schedule_stale = false;
    update_horizons();
  }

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
    : config_(std::move(config)), host_(host), memory_(zeroed_array<uint8_t>(MEMORY_BYTES)), impl_(std::make_unique<Impl>(*this)) {
  if (!host_) {
    default_host_ = std::make_unique<Host>();
    host_ = default_host_.get();
  }
  realtime_ = host_->realtime();
  ports_ = impl_->ports.get();
  // The BIOS first: it points every vector at a default handler that the devices then replace.
  impl_->bios = std::make_unique<Bios>(*this);
  impl_->pic = std::make_unique<Pic>(*this);
  pic_ = impl_->pic.get();
  pic_ports_ = pic_;
  lines_ = &pic_->lines_;
  attach(impl_->pic.get());  // no events, but its ports are the busiest of all
  impl_->pit = std::make_unique<Pit>(*this);
  impl_->rtc = std::make_unique<Rtc>(*this);
  rtc_ports_ = impl_->rtc.get();
  cmos_index_ = &impl_->rtc->index_;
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
  const uint8_t* entry = memory_.get() + n * 4u;  // the table's first KiB: no wrap to mask
  return FarPtr{static_cast<uint16_t>(entry[0] | (entry[1] << 8)), static_cast<uint16_t>(entry[2] | (entry[3] << 8))};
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
  if (slot && s.routine_depth > 0) {
    s.retired_routines.push_back(std::move(slot));
    s.has_retired_routines = true;
  }
  slot = std::make_unique<Routine>(std::move(routine));
  RoutineCacheEntry& cached = s.routine_cache[routine_cache_index(address)];
  if (cached.address == address) cached.routine = slot.get();
}

namespace {
// A far call to an address where nothing was placed (or whose routine was taken back).
[[noreturn]] void no_routine_at(FarPtr where) {
  char text[64];
  std::snprintf(text, sizeof text, "no routine at %04X:%04X", where.segment, where.offset);
  throw std::logic_error(text);
}

}  // namespace

// Counts the routines running; the outermost one's return lets go of replaced routines.
class Machine::RoutineCall {
 public:
  explicit RoutineCall(Impl& s) : s_(s) { ++s_.routine_depth; }
  ~RoutineCall() {
    if (--s_.routine_depth == 0 && s_.has_retired_routines) s_.let_go_of_retired_routines();
  }
  RoutineCall(const RoutineCall&) = delete;
  RoutineCall& operator=(const RoutineCall&) = delete;

 private:
  Impl& s_;
};

Routine& Machine::routine_at(FarPtr where) {
  Impl& s = *impl_;
  const uint32_t address = linear(where);
  const RoutineCacheEntry& cached = s.routine_cache[routine_cache_index(address)];
  if (cached.address == address && *cached.routine) [[likely]] return *cached.routine;
  return routine_at_uncached(where);
}

Routine& Machine::routine_at_uncached(FarPtr where) {
  Impl& s = *impl_;
  const uint32_t address = linear(where);
  RoutineCacheEntry& cached = s.routine_cache[routine_cache_index(address)];
  if (cached.address != address) {
    const auto found = s.routines.find(address);
    if (found == s.routines.end()) no_routine_at(where);
    cached = {address, found->second.get()};
  }
  if (!*cached.routine) no_routine_at(where);
  return *cached.routine;
}

void Machine::call_far(FarPtr where, Regs& regs) {
  ++call_sequence_;
  Routine& routine = routine_at(where);
  const RoutineCall call(*impl_);
  routine(regs);
}

inline uint32_t Machine::vector_bytes(uint8_t n) const {
  uint32_t bytes;
  std::memcpy(&bytes, memory_.get() + n * 4u, sizeof bytes);
  return bytes;
}

inline Routine& Machine::interrupt_routine(uint8_t n) {
  const VectorTarget& target = impl_->vector_targets[n];
  if (target.entry && target.bytes == vector_bytes(n) && **target.entry) [[likely]] return **target.entry;
  return interrupt_routine_uncached(n);
}

Routine& Machine::interrupt_routine_uncached(uint8_t n) {
  const FarPtr where = vector(n);
  const auto found = impl_->routines.find(linear(where));
  if (found == impl_->routines.end() || !*found->second) no_routine_at(where);
  impl_->vector_targets[n] = {vector_bytes(n), &found->second};
  return *found->second;
}

// call_far() of the vector's address, found by the vector's own entry.
inline void Machine::call_vector(uint8_t n, Regs& regs) {
  ++call_sequence_;
  Routine& routine = interrupt_routine(n);
  const RoutineCall call(*impl_);
  routine(regs);
}

// --- devices ---------------------------------------------------------------------------------

void Machine::attach(Device* device) {
  Impl& s = *impl_;
  if (device->scheduled_on_ != this) {
    if (s.devices.size() == MAX_DEVICES) throw std::logic_error("too many devices attached");
    device->scheduled_on_ = this;
    device->schedule_slot_ = s.devices.size();
    s.devices.push_back(device);
    s.events.times.push_back(NEVER);
    s.syncs.times.push_back(NEVER);
  }
  s.refresh(device->schedule_slot_);
}

void Machine::reschedule(Device& device) {
  if (device.scheduled_on_ == this) impl_->refresh(device.schedule_slot_);
}

void Machine::map_ports(uint16_t first, uint16_t count, Device* device) {
  for (uint32_t p = first; p < uint32_t{first} + count && p <= 0xFFFF; ++p) impl_->ports[p] = device;
}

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
  return s.events.first;
}

// The one place where devices catch up: before any port access (so what a device shows, or
// what it reads of another device's registers, is of the access's own time) and before any event
// fires (so nothing lazily kept falls behind an interrupt). Devices never bring each other up to
// date.
void Machine::catch_up_due(Time upto) {
  Impl& s = *impl_;
  if (s.schedule_stale) s.refresh_all();
  if (s.syncs.first <= upto) catch_up_all(upto);
}

// Slots in attach order, visiting only those that keep something lazily (the mask is read
// again after every sync, as a sync may move the schedule).
void Machine::catch_up_all(Time upto) {
  Impl& s = *impl_;
  const uint64_t timed = s.syncs.timed;
  if ((timed & (timed - 1)) == 0) {
    // One device at most keeps something lazily (the card, when it plays): it is the first to
    // sync, and no walk is needed. Its sync moves no other device's schedule.
    if (s.syncs.first > upto) return;
    const size_t slot = s.syncs.first_slot;
    s.devices[slot]->sync(upto);
    s.refresh_sync(slot);
    return;
  }
  for (size_t slot = 0; slot < MAX_DEVICES; ++slot) {
    const uint64_t later = s.syncs.timed & (~uint64_t{0} << slot);
    if (later == 0) return;
    slot = static_cast<size_t>(std::countr_zero(later));
    if (s.syncs.times[slot] > upto) continue;
    s.devices[slot]->sync(upto);
    s.refresh_sync(slot);
  }
}

void Machine::take_interrupts() {
  Impl& s = *impl_;
  while (interrupt_may_come()) {
    const int vector_number = pic_->acknowledge();
    if (vector_number < 0) return;
    ++s.interrupts_taken;
    Regs frame;
    const FlagsSaved saved(*this);  // IRET restores the flags the interrupt found
    set_interrupt_flag(false);
    call_vector(static_cast<uint8_t>(vector_number), frame);
  }
}

// The loop's common case is one device's event due and nothing lazily kept behind it: a few
// compares, the device's own work and its new times. Catching up first, a schedule left stale by
// an event that threw, and the interrupts stay out of line.
void Machine::run_until(Time target) { run_events_until(target); }

inline void Machine::run_events_until(Time target) {
  Impl& s = *impl_;
  for (;;) {
    if (interrupt_may_come()) take_interrupts();
    if (s.schedule_stale) [[unlikely]] s.refresh_all();
    const Time due = s.events.first;
    if (due > target) break;
    if (due > now_) now_ = due;
    // What happened before this moment first; what happens at it goes in attach order.
    if (s.syncs.first < now_) [[unlikely]] {
      if (!caught_up_before(due)) continue;  // the catching up moved the schedule: look again
    }
    const size_t slot = s.events.first_slot;
    Time next = NEVER;
    try {
      next = s.devices[slot]->fire_event();
    } catch (...) {
      s.mark_stale();  // the device may not have told its next event
      throw;
    }
    s.refresh_fired(slot, next);
  }
  if (target > now_) now_ = target;
  catch_up(now_);
  if (interrupt_may_come()) take_interrupts();
}

// Catches up everything lazily kept before the event due at now: false when that moved the
// schedule's earliest event.
bool Machine::caught_up_before(Time due) {
  catch_up_all(now_ - 1);
  return next_event_time() == due;
}

// pay()'s test without the real-time machine's zero horizon, once the host clock is looked at.
inline bool Machine::quiet_until(Time target) const {
  return target < impl_->horizon() && !interrupt_may_come();
}

void Machine::advance_to(Time target) {
  if (realtime_) {
    const Time host_now = host_->host_time();
    if (host_now > target) {
      // Catch up with the host only where interrupts may come: a handler running with
      // interrupts off stays at its own pace, so the ticks it would swallow arrive one by one.
      if (interrupts_.flag) target = host_now;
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

// A read of the port, value and call sequence of the previous read: when the device says the
// port cannot change before its next event, the program is polling, and the clock runs to it.
uint8_t Machine::in8_polled(Device* device, uint16_t port, uint8_t value) {
  const bool polling = device->pollable(port);
  last_in_sequence_ = ++call_sequence_;
  pay(PORT_ACCESS_COST);
  if (polling) {
    const Time due = next_event_time();
    if (due != NEVER && due > now_) advance(due - now_);
  }
  return value;
}

void Machine::int86(uint8_t vector_number, Regs& regs) {
  ++call_sequence_;
  advance(SOFTWARE_INTERRUPT_COST);
  const FlagsSaved saved(*this);
  set_interrupt_flag(false);  // INT clears IF; services that wait set it again themselves
  call_vector(vector_number, regs);
}

void Machine::cli() {
  ++call_sequence_;
  if (interrupts_.flag) window();
  set_interrupt_flag(false);
}

void Machine::sti() {
  ++call_sequence_;
  set_interrupt_flag(true);
  window();
}

void Machine::idle() {
  Impl& s = *impl_;
  ++call_sequence_;
  const uint64_t taken = s.interrupts_taken;
  window();
  if (s.interrupts_taken != taken) return;
  const Time due = next_event_time();
  if (due == NEVER) throw MachineStalled{};
  if (!realtime_) {
    run_events_until(std::max(due, now_));  // what advance() comes to: an event is due, no window is quiet
    return;
  }
  host_->sleep_until(due);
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
  ++call_sequence_;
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
  ++call_sequence_;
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
  return std::make_shared<const CoreState>(CoreState{now_, interrupts_.flag, call_sequence_, last_in_sequence_,
                                                     last_in_port_, last_in_value_, s.interrupts_taken,
                                                     s.last_paced_retrace});
}

void Machine::restore_core(const CoreState& state) {
  Impl& s = *impl_;
  if (s.routine_depth != 0) throw std::logic_error("snapshot restored while a routine runs");
  now_ = state.now;
  interrupts_.flag = state.interrupt_flag;
  call_sequence_ = state.call_sequence;
  last_in_sequence_ = state.last_in_sequence;
  last_in_port_ = state.last_in_port;
  last_in_value_ = state.last_in_value;
  s.interrupts_taken = state.interrupts_taken;
  s.last_paced_retrace = state.last_paced_retrace;
  // The controller was put back in place without telling the machine.
  interrupts_.pending = s.pic->may_interrupt();
  s.refresh_all();
}

}  // namespace platform
