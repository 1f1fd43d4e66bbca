// The machine's core: memory, the routine registry, the port bus and the discrete-event clock
// with its interrupt windows. The devices and services live in their own files.
#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/rtc.h"
#include "platform/vga.h"

#if __has_include("platform/dma.h")
#include "platform/dma.h"
#define KALVOR_HAVE_DMA 1
#endif
#if __has_include("platform/sound_card.h")
#include "platform/sound_card.h"
#define KALVOR_HAVE_SOUND_CARD 1
#endif
#if __has_include("platform/ems.h")
#include "platform/ems.h"
#define KALVOR_HAVE_EMS 1
#endif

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

Machine* current_machine = nullptr;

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

struct Machine::Impl {
  std::array<Device*, 0x10000> ports{};
  std::vector<Device*> devices;
  std::unordered_map<uint32_t, std::shared_ptr<Routine>> routines;
  uint32_t next_routine_offset = FIRST_ROUTINE_OFFSET;

  // Earliest-event cache: recomputed only after something may have rescheduled a device.
  bool schedule_stale = true;
  Time earliest = NEVER;
  Device* earliest_device = nullptr;

  // Poll detection: the sequence number counts every program-visible call.
  uint64_t call_sequence = 0;
  uint64_t last_in_sequence = ~uint64_t{0};
  uint16_t last_in_port = 0;
  uint8_t last_in_value = 0;

  uint64_t interrupts_taken = 0;
  Time last_pace_point = 0;

  std::unique_ptr<Bios> bios;
  std::unique_ptr<Pic> pic;
  std::unique_ptr<Pit> pit;
  std::unique_ptr<Rtc> rtc;
  std::unique_ptr<Vga> vga;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Dos> dos;
#ifdef KALVOR_HAVE_DMA
  std::unique_ptr<Dma> dma;
#endif
#ifdef KALVOR_HAVE_SOUND_CARD
  std::unique_ptr<SoundCard> card;
#endif
#ifdef KALVOR_HAVE_EMS
  std::unique_ptr<Ems> ems;
#endif
};

Machine::Machine(MachineConfig config, Host* host)
    : config_(std::move(config)), host_(host), memory_(MEMORY_BYTES, 0), impl_(std::make_unique<Impl>()) {
  if (!host_) {
    default_host_ = std::make_unique<Host>();
    host_ = default_host_.get();
  }
  // The BIOS first: it points every vector at a default handler that the devices then replace.
  impl_->bios = std::make_unique<Bios>(*this);
  impl_->pic = std::make_unique<Pic>(*this);
  impl_->pit = std::make_unique<Pit>(*this);
  impl_->rtc = std::make_unique<Rtc>(*this);
  impl_->vga = std::make_unique<Vga>(*this);
  impl_->keyboard = std::make_unique<Keyboard>(*this);
  impl_->dos = std::make_unique<Dos>(*this);
#ifdef KALVOR_HAVE_DMA
  impl_->dma = std::make_unique<Dma>(*this);
  attach(impl_->dma.get());
#endif
#ifdef KALVOR_HAVE_SOUND_CARD
  if (config_.card != CardKind::None) {
    impl_->card = std::make_unique<SoundCard>(*this, config_);
    attach(impl_->card.get());
  }
#endif
#ifdef KALVOR_HAVE_EMS
  if (config_.ems) {
    impl_->ems = std::make_unique<Ems>(*this, config_.ems_pages);
    attach(impl_->ems.get());
  }
#endif
}

Machine::~Machine() {
  if (current_machine == this) current_machine = nullptr;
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
  impl_->routines[linear(where)] = std::make_shared<Routine>(std::move(routine));
}

void Machine::call_far(FarPtr where, Regs& regs) {
  ++impl_->call_sequence;
  const auto found = impl_->routines.find(linear(where));
  if (found == impl_->routines.end() || !*found->second) {
    char text[64];
    std::snprintf(text, sizeof text, "no routine at %04X:%04X", where.segment, where.offset);
    throw std::logic_error(text);
  }
  // Held while it runs: the routine may replace itself (a handler re-hooking its vector).
  const std::shared_ptr<Routine> routine = found->second;
  (*routine)(regs);
  impl_->schedule_stale = true;
}

// --- devices ---------------------------------------------------------------------------------

void Machine::attach(Device* device) {
  if (std::find(impl_->devices.begin(), impl_->devices.end(), device) == impl_->devices.end()) {
    impl_->devices.push_back(device);
  }
  impl_->schedule_stale = true;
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

Dma& Machine::dma() {
#ifdef KALVOR_HAVE_DMA
  return *impl_->dma;
#else
  throw std::logic_error("this machine has no DMA controller");
#endif
}

SoundCard* Machine::card() {
#ifdef KALVOR_HAVE_SOUND_CARD
  return impl_->card.get();
#else
  return nullptr;
#endif
}

Ems* Machine::ems() {
#ifdef KALVOR_HAVE_EMS
  return impl_->ems.get();
#else
  return nullptr;
#endif
}

uint64_t Machine::frame_number() const { return impl_->vga->frame_number(); }

// --- the clock -------------------------------------------------------------------------------

Time Machine::next_event_time() {
  Impl& s = *impl_;
  if (s.schedule_stale) {
    s.earliest = NEVER;
    s.earliest_device = nullptr;
    for (Device* d : s.devices) {
      const Time t = d->next_event();
      if (t < s.earliest) {
        s.earliest = t;
        s.earliest_device = d;
      }
    }
    s.schedule_stale = false;
  }
  return s.earliest;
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
    if (interrupt_flag_) take_interrupts();
    const Time due = next_event_time();
    if (due > target) break;
    if (due > now_) now_ = due;
    Device* device = s.earliest_device;
    s.schedule_stale = true;
    device->fire_event();
  }
  if (target > now_) now_ = target;
  for (Device* d : s.devices) d->sync(now_);
  s.schedule_stale = true;  // catching up may have moved a device's next event
  if (interrupt_flag_) take_interrupts();
}

void Machine::advance(Time cost) {
  Time target = now_ + cost;
  if (host_->realtime()) {
    const Time host_now = host_->host_time();
    if (host_now > target) {
      // Catch up with the host only where interrupts may come: a handler running with
      // interrupts off stays at its own pace, so the ticks it would swallow arrive one by one.
      if (interrupt_flag_) target = host_now;
    } else if (target > host_now + REALTIME_LEAD) {
      host_->sleep_until(target);
    }
  }
  run_until(target);
}

void Machine::window() { advance(0); }

uint8_t Machine::in8(uint16_t port) {
  Impl& s = *impl_;
  Device* device = s.ports[port];
  uint8_t value = 0xFF;
  if (device) {
    device->sync(now_);
    value = device->in(port);
    s.schedule_stale = true;
  }
  const bool polling = device && port == s.last_in_port && s.call_sequence == s.last_in_sequence &&
                       value == s.last_in_value && device->pollable(port);
  s.last_in_sequence = ++s.call_sequence;
  s.last_in_port = port;
  s.last_in_value = value;
  advance(PORT_ACCESS_COST);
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
    device->sync(now_);
    device->out(port, value);
    s.schedule_stale = true;
  }
  advance(PORT_ACCESS_COST);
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
  if (host_->realtime()) host_->sleep_until(due);
  advance(due > now_ ? due - now_ : 0);
}

void Machine::pace_frame() {
  Impl& s = *impl_;
  ++s.call_sequence;
  const Time period = PS_PER_SECOND / std::max(1u, config_.pace_fps);
  const Time target = s.last_pace_point + period;
  if (now_ >= target) {
    s.last_pace_point = now_;  // late: start afresh from now rather than catching up
    window();
    return;
  }
  while (now_ < target) {
    const Time step_end = std::min(next_event_time(), target);
    if (host_->realtime()) host_->sleep_until(step_end);
    advance(step_end > now_ ? step_end - now_ : 0);
  }
  s.last_pace_point = target;
}

void Machine::mark(std::string_view label) {
  ++impl_->call_sequence;
  host_->marker(now_, frame_number(), label);
}

// --- the current machine ---------------------------------------------------------------------

Machine& machine() {
  if (!current_machine) throw std::logic_error("no machine is running");
  return *current_machine;
}

bool has_machine() { return current_machine != nullptr; }

MachineScope::MachineScope(Machine& m) : previous_(current_machine) { current_machine = &m; }
MachineScope::~MachineScope() { current_machine = previous_; }

}  // namespace platform
