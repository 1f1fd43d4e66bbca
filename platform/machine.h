// The virtual PC: one address space, one port bus, one clock.
//
// The program (intro/, effects/, advert/, sound/) reaches the devices only through the free
// functions at the bottom of this file: ports, software interrupts, the interrupt flag, far
// calls, idling and pacing. Memory it reads and writes directly: mem() and platform::machine()'s
// memory accessors (bytes and words, the vector table, placing its routines, the interrupt
// flag's state), which cost no machine time and are no interrupt windows. Each of the free calls made
// with the interrupt flag set is an *interrupt window*: the machine brings its devices up to the
// current machine time and runs every interrupt that is due, nested on the caller's stack, as a
// CPU takes an interrupt between two instructions. Nothing here knows about host threads or the
// program; the host side (platform/host/) plugs in through the Host interface, and the binaries
// (apps/) put a program and a host on one machine.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Machine time: picoseconds since power-on. 64 bits last 213 days.
using Time = uint64_t;
constexpr Time PS_PER_SECOND = 1'000'000'000'000ull;
constexpr Time PS_PER_MS = 1'000'000'000ull;
constexpr Time PS_PER_US = 1'000'000ull;
constexpr Time NEVER = ~Time{0};

// Cost of one ISA bus cycle: every port access advances the clock by this much.
constexpr Time PORT_ACCESS_COST = 1 * PS_PER_US;
// Cost of entering and leaving a software interrupt service.
constexpr Time SOFTWARE_INTERRUPT_COST = 2 * PS_PER_US;

// 128-bit intermediate for exact tick arithmetic (a compiler extension on GCC and Clang).
__extension__ typedef unsigned __int128 WideTime;

// Rates up to this many hertz keep every product of the split forms below inside 64 bits.
constexpr uint64_t NARROW_RATE_LIMIT = ~uint64_t{0} / PS_PER_SECOND;

// tick_time() below for a clock of 2^shift ticks a second (shift at most 24): shifts only.
constexpr Time binary_tick_time(uint64_t n, int shift) {
  const uint64_t within_second = n & ((uint64_t{1} << shift) - 1);
  return (n >> shift) * PS_PER_SECOND + ((within_second * PS_PER_SECOND) >> shift);
}

// The n-th tick of a clock of `hz` ticks a second, exact to the picosecond (no drift over a run):
// n x 10^12 / hz, truncated. Split into whole seconds and the rest of a second, the product
// stays in 64 bits for the usual rates, which saves a 128-bit division.
constexpr Time tick_time(uint64_t n, uint64_t hz) {
  if (hz != 0 && hz <= NARROW_RATE_LIMIT && (hz & (hz - 1)) == 0) {  // the real-time clock's rates: shifts
    return binary_tick_time(n, std::countr_zero(hz));
  }
  if (hz <= NARROW_RATE_LIMIT) return (n / hz) * PS_PER_SECOND + ((n % hz) * PS_PER_SECOND) / hz;
  return static_cast<Time>((static_cast<WideTime>(n) * PS_PER_SECOND) / hz);
}

// Ticks of a clock of `hz` ticks a second that have happened within `t` (truncated: a tick
// counts once it has happened): t x hz / 10^12, exact, split in the same way.
constexpr uint64_t ticks_within(Time t, uint64_t hz) {
  if (hz <= NARROW_RATE_LIMIT) return (t / PS_PER_SECOND) * hz + ((t % PS_PER_SECOND) * hz) / PS_PER_SECOND;
  return static_cast<uint64_t>((static_cast<WideTime>(t) * hz) / PS_PER_SECOND);
}

// ---------------------------------------------------------------------------------------------
// Real-mode addressing.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;
  bool operator==(const FarPtr&) const = default;
};

constexpr uint32_t MEMORY_BYTES = 1u << 20;
constexpr uint32_t ADDRESS_MASK = MEMORY_BYTES - 1;  // the 8086 wraps at 1 MiB
constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & ADDRESS_MASK;
}
constexpr uint32_t linear(FarPtr p) { return linear(p.segment, p.offset); }

// Fixed places of the PC's memory map.
constexpr uint16_t VGA_SEGMENT = 0xA000;        // mode 13h screen, 64000 bytes
constexpr uint16_t TEXT_SEGMENT = 0xB800;       // colour text page, 80x25 cells of (char, attr)
constexpr uint16_t EMS_FRAME_SEGMENT = 0xE000;  // four 16 KiB physical pages
constexpr uint16_t CONVENTIONAL_TOP = 0xA000;   // first paragraph above conventional memory

// ---------------------------------------------------------------------------------------------
// The register frame that services, routines and the sound system's entries work on.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0, fs = 0, gs = 0;
  bool carry = false;

  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
};

// A routine of the program or of the platform that sits at a far address: an interrupt
// handler, a BIOS/DOS service, or a sound system entry. Interrupt handlers ignore the frame.
using Routine = std::function<void(Regs&)>;

// ---------------------------------------------------------------------------------------------
// Devices: discrete-event models on the machine clock.
class Machine;

// The machine keeps each attached device's next_event() and next_sync() and asks again only
// after the device's own fire_event() (which returns the next event; next_sync() is asked), after a sync() the machine made (next_sync() only)
// and when someone calls Machine::reschedule() for the device (both). Whatever moves a device's
// schedule at any other moment (the device's own port write, a sync that moves its next event)
// calls Machine::reschedule() before control returns to the machine. Devices do not call each
// other: one that needs another's service gets an interface for it (the card's DmaChannel) when
// the machine wires them.
class Device {
 public:
  Device() = default;
  virtual ~Device() = default;
  // The machine time of this device's next own event (a retrace edge, a timer interrupt, a block
  // end), or NEVER. The machine fires events strictly in time order across all devices.
  virtual Time next_event() const { return NEVER; }
  // Called with machine time == next_event(): do what happens then, schedule the next and
  // return it (what next_event() now gives), which saves the machine asking.
  virtual Time fire_event() { return next_event(); }
  // Bring lazily computed state (bytes a card has read) up to `now`. The machine calls it for
  // every attached device whose next_sync() has come, in one place: before any port access (to
  // any device), before any device's event fires (then with `now` just before the event's
  // moment) and at every interrupt window. A device that is not attached is never synced.
  virtual void sync(Time now) { (void)now; }
  // The machine time from which sync() has something to catch up (a card's next byte), or NEVER
  // for a device that keeps nothing lazily. The default asks for a sync at every opportunity,
  // unless the device was built as one that keeps nothing lazily (below): then the machine does
  // not ask at all.
  virtual Time next_sync() const { return keeps_lazily_ ? 0 : NEVER; }
  virtual uint8_t in(uint16_t port) { (void)port; return 0xFF; }
  virtual void out(uint16_t port, uint8_t value) { (void)port; (void)value; }
  // True for ports whose value cannot change until the next device event (a status bit):
  // a program that reads such a port again without any other call in between is polling,
  // and the machine lets time run to the next event instead of one bus cycle at a time.
  virtual bool pollable(uint16_t port) const { (void)port; return false; }

 protected:
  // For the chips whose state is always current (timers, interrupt controllers, the display):
  // their next_sync() is NEVER for good, which spares the machine a call after every event.
  struct KeepsNothingLazily {};
  explicit Device(KeepsNothingLazily) : keeps_lazily_(false) {}

 private:
  friend class Machine;
  bool keeps_lazily_ = true;
  // Kept by the machine the device is attached to: its entry there.
  const Machine* scheduled_on_ = nullptr;
  size_t schedule_slot_ = 0;
};

// The request, mask and in-service registers of the AT's two interrupt controllers, the master's
// lines in the low byte and the slave's in the high byte. The controller (platform/pic.h) owns
// them; the machine raises and withdraws lines and ends interrupts in them directly, as devices
// and handlers do that at every interrupt.
struct InterruptLines {
  uint16_t requests = 0;
  uint16_t masks = 0xFFFF;
  uint16_t in_service = 0;
  bool unmasked_request() const { return (requests & ~masks) != 0; }
  // The non-specific end of interrupt: the chip's highest-priority line in service ends.
  void end_of_interrupt(bool slave) {
    const unsigned chip = in_service & (slave ? 0xFF00u : 0x00FFu);
    in_service = static_cast<uint16_t>(in_service & ~(chip & (0u - chip)));
  }
};
// The command byte of that end of interrupt, as every handler sends it to port 20h or A0h.
constexpr uint8_t NON_SPECIFIC_EOI = 0x20;
// The real-time clock's index port: its low seven bits choose the CMOS register the data port
// (71h) shows; bit 7 masks the NMI, which this machine does not have.
constexpr uint16_t CMOS_INDEX_PORT = 0x70;
constexpr uint8_t CMOS_INDEX_MASK = 0x7F;

// ---------------------------------------------------------------------------------------------
// What the machine hands to the host side and asks of it.

// One displayed frame, taken at the start of each vertical retrace (70 Hz).
struct VideoFrame {
  uint64_t number = 0;             // retraces since power-on
  Time time = 0;
  uint8_t mode = 0x03;             // 0x13 (320x200x256) or 0x03 (80x25 colour text)
  const uint8_t* pixels = nullptr; // mode 13h: 64000 palette indices, stride 320
  const uint8_t* text = nullptr;   // mode 3: 4000 bytes, (character, attribute) per cell
  const uint8_t* dac = nullptr;    // 256 x (r, g, b), 6-bit components
  uint8_t border = 0;              // overscan colour index
  uint8_t cursor_row = 0, cursor_column = 0;
  // The CRT controller's cursor start and end registers (0Ah, 0Bh; mode 3 sets 0Dh and 0Eh):
  // bits 0-4 are the first and last line of the cell the cursor covers. Bit 5 of the start
  // turns the cursor off, and a start line after the end line shows none at all, as on the VGA.
  uint8_t cursor_start = 0x0D, cursor_end = 0x0E;
  bool blink_enabled = true;       // attribute bit 7 blinks (mode 3 default)

  int cursor_first_line() const { return cursor_start & 0x1F; }
  int cursor_last_line() const { return cursor_end & 0x1F; }
  bool cursor_visible() const { return (cursor_start & 0x20) == 0 && cursor_first_line() <= cursor_last_line(); }
};

class Host {
 public:
  virtual ~Host() = default;
  virtual void video_frame(const VideoFrame& frame) { (void)frame; }
  // Bytes the card has played, in order, as it read them: unsigned 8-bit PCM, interleaved when
  // stereo. `byte_rate` is the card's DSP byte rate (both sides together when stereo).
  virtual void audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) {
    (void)bytes; (void)count; (void)byte_rate; (void)stereo;
  }
  // A program-set marker (scene starts): host metadata, not shown.
  virtual void marker(Time time, uint64_t frame, std::string_view label) {
    (void)time; (void)frame; (void)label;
  }
  // Real time: the machine follows host_time() and sleeps through idle waits.
  // Offline (the default): the clock moves only by costs and idling. Asked once, when the
  // machine is built.
  virtual bool realtime() const { return false; }
  virtual Time host_time() { return 0; }
  virtual void sleep_until(Time machine_time) { (void)machine_time; }
  // Keyboard: the next key (low byte ASCII, high byte scan code) if one is waiting.
  virtual bool poll_key(uint16_t& key) { (void)key; return false; }
  // Called at every retrace: the host may end the run (window closed) by returning false.
  virtual bool keep_running() { return true; }
};

// ---------------------------------------------------------------------------------------------
// How the machine is built: host options that change what the program finds.
enum class CardKind { None, Mono, Stereo };

// Where a card may sit: ports below 100h belong to the motherboard's own chips (DMA, interrupt
// controllers, timers, the clock) and 3C0h up to the VGA, which a card there would shadow.
constexpr uint16_t CARD_PORT_MIN = 0x100;
constexpr uint16_t CARD_PORT_MAX = 0x3B0;

// A pace given as frames a second, as a whole number of retraces a frame: the one nearest to
// 70.09 / fps, at least 1 (so 35 gives 2, 70 and above give 1, 9 gives 8, 8 gives 9).
unsigned pace_retraces_for_fps(unsigned fps);

struct MachineConfig {
  CardKind card = CardKind::Stereo;
  uint16_t card_port = 0x220;
  uint8_t card_irq = 5;
  uint8_t card_dma = 1;
  bool ems = true;
  uint16_t ems_pages = 64;                  // 1 MiB of expanded memory
  std::vector<std::string> environment;     // "NAME=value" strings for the program's env block
  std::string command_tail;                 // what follows the program name, without the leading space
  std::string program_name = "PROGRAM.EXE";
  std::string current_directory = ".";      // the DOS current directory, on the host
  // Read-only fallback directories for opens of plain file names (no path) that are not found in
  // the current directory: where an installed copy keeps its data files.
  std::vector<std::string> data_directories;
  // 0: every paced loop keeps the pace it asks pace_frame() for. Otherwise every loop is paced
  // at pace_retraces_for_fps(pace_fps) retraces a frame, whatever it asks.
  unsigned pace_fps = 0;
};

// The program's load image: how many paragraphs it occupies after its PSP, and how to fill
// them (the DOS loader copies the image in before the entry runs).
struct ProgramImage {
  uint32_t paragraphs = 0;
  std::function<void(uint8_t* image, uint16_t image_segment)> load;
};

// Thrown by DOS function 4Ch (and by the host ending the run): unwinds to Machine::exec.
struct ProgramExit {
  int code = 0;
  bool host_stopped = false;  // the host ended the run (window closed, watchdog)
};

// Thrown when the program waits on an idle machine that has nothing left to wake it.
struct MachineStalled {};

class Dos;
class Bios;
class Pic;
class Pit;
class Rtc;
class Vga;
class Keyboard;
class Dma;
class SoundCard;
class Ems;

class Machine {
 public:
  explicit Machine(MachineConfig config = {}, Host* host = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Run a program as DOS would: environment block, PSP with the command tail, all conventional
  // memory given to the program, image loaded, DS = ES = PSP, then `entry`. Returns the exit code.
  int exec(const ProgramImage& image, const std::function<void(Regs&)>& entry);

  // --- memory
  uint8_t* memory() { return memory_.get(); }
  uint8_t* at(uint32_t linear_address) { return memory_.get() + (linear_address & ADDRESS_MASK); }
  uint8_t* at(uint16_t segment, uint16_t offset) { return at(linear(segment, offset)); }
  uint8_t read8(uint32_t a) const { return memory_[a & ADDRESS_MASK]; }
  void write8(uint32_t a, uint8_t v) { memory_[a & ADDRESS_MASK] = v; }
  uint16_t read16(uint32_t a) const { return static_cast<uint16_t>(read8(a) | (read8(a + 1) << 8)); }
  void write16(uint32_t a, uint16_t v) { write8(a, static_cast<uint8_t>(v)); write8(a + 1, static_cast<uint8_t>(v >> 8)); }
  FarPtr vector(uint8_t n) const;
  void set_vector(uint8_t n, FarPtr p);

  // --- routines at far addresses
  // Give a routine a far address of its own in the platform's routine segment (F000h).
  FarPtr register_routine(Routine routine);
  // Put a routine at a chosen far address (the sound system's entry table).
  void place_routine(FarPtr where, Routine routine);
  // Far call / jump to whatever sits at `where`. Calling an address with no routine is a
  // program fault and throws std::logic_error.
  void call_far(FarPtr where, Regs& regs);

  // --- ports, interrupts, time (the calls behind the free functions below)
  inline uint8_t in8(uint16_t port);
  inline void out8(uint16_t port, uint8_t value);
  void int86(uint8_t vector, Regs& regs);
  void cli();
  void sti();
  bool interrupts_enabled() const { return interrupts_.flag; }
  void idle();          // HLT: wait until an interrupt has been taken (or a device event fired)
  // End of a frame of a loop not tied to the retrace: hold the frame for `retraces` display
  // refreshes, returning at the start of a retrace.
  void pace_frame(unsigned retraces);
  void mark(std::string_view label);
  Time now() const { return now_; }
  void advance(Time cost) { pay(cost); }  // move the clock by a cost, then open an interrupt window if IF is set
  // A polled loop answered in one step (platform/counter_wait.h). quiet_horizon(): the machine
  // time before which the clock just moves, with no device event, catching up or interrupt that
  // could be taken (now() when one could be taken now; 0 on a real-time machine and while the
  // schedule is to be read again, when every window has to look). quiet_reads():
  // `reads` reads of a port that is not pollable, answered by its device and all paid before
  // the quiet horizon, the last giving `last_value`: the clock and the poll bookkeeping move as
  // those reads one by one move them.
  Time quiet_horizon() const { return interrupt_may_come() ? now_ : window_horizon_; }
  void quiet_reads(uint16_t port, uint64_t reads, uint8_t last_value) {
    now_ += reads * PORT_ACCESS_COST;
    call_sequence_ += reads;
    last_in_sequence_ = call_sequence_;
    last_in_port_ = port;
    last_in_value_ = last_value;
  }

  // --- devices
  // A device maps its own ports and attaches itself in its constructor; attaching twice is
  // harmless.
  void attach(Device* device);                              // takes part in event scheduling
  // An attached device's next_event() or next_sync() has moved: the machine asks it again.
  void reschedule(Device& device);
  void map_ports(uint16_t first, uint16_t count, Device* device);
  // Hardware interrupt lines, through the 8259 pair (0-15; 2 is routed to 9 as on an AT).
  // raise_irq is the line's rising edge: it latches a request that stays until the interrupt is
  // taken, however often it is raised meanwhile. lower_irq withdraws a request not yet taken
  // (a device acknowledged before the CPU got to it).
  void raise_irq(uint8_t line) {
    lines_->requests = static_cast<uint16_t>(lines_->requests | routed_line_bit(line));
    interrupts_.pending = lines_->unmasked_request();
  }
  void lower_irq(uint8_t line) {
    lines_->requests = static_cast<uint16_t>(lines_->requests & ~routed_line_bit(line));
    interrupts_.pending = lines_->unmasked_request();
  }
  // The interrupt controller tells, after every change of its registers, whether it has an
  // interrupt the CPU would take now if its interrupt flag were set.
  void set_interrupt_pending(bool pending) { interrupts_.pending = pending; }

  Pic& pic();
  Pit& pit();
  Rtc& rtc();
  Vga& vga();
  Keyboard& keyboard();
  Dma& dma();
  SoundCard* card();    // nullptr when the machine has no card
  Ems* ems();           // nullptr when the machine has no expanded memory
  Dos& dos();
  Bios& bios();

  const MachineConfig& config() const { return config_; }
  Host& host() { return *host_; }
  uint64_t frame_number() const;   // retraces so far

  // Entry of the interrupt window: fire due device events, take due interrupts (if IF).
  void window();

 private:
  friend class Snapshot;
  // The core's own bookkeeping beside memory and devices, for platform/snapshot.h. Restoring it
  // reads every attached device's schedule again, so the devices are restored first.
  struct CoreState;
  std::shared_ptr<const CoreState> save_core() const;
  void restore_core(const CoreState& state);

  struct Schedule;
  struct Impl;
  class FlagsSaved;                // the interrupt flag as INT or an interrupt pushes it
  class RoutineCall;               // the count of routines running, for replaced ones
  Routine& routine_at(FarPtr where);  // what a far call to `where` runs, or throws
  [[gnu::noinline]] Routine& routine_at_uncached(FarPtr where);  // routine_at() past the cache
  uint32_t vector_bytes(uint8_t n) const;  // the vector table's entry n as it lies in memory
  Routine& interrupt_routine(uint8_t n);   // what the vector leads to now, or throws
  [[gnu::noinline]] Routine& interrupt_routine_uncached(uint8_t n);
  void call_vector(uint8_t n, Regs& regs);  // a far call through vector n
  Time next_event_time();          // earliest device event (kept up to date by reschedules)
  void take_interrupts();          // acknowledge and run every interrupt that may come now
  void run_until(Time target);     // fire events in time order up to target, taking interrupts
  [[gnu::always_inline]] void run_events_until(Time target);  // run_until(), inlined into idle()
  void catch_up(Time upto) {        // every device with lazily kept work due by `upto` syncs
    if (sync_horizon_ > upto) return;
    catch_up_due(upto);
  }
  void catch_up_due(Time upto);     // catch_up() past its quiet case
  void catch_up_all(Time upto);
  bool caught_up_before(Time due);  // run_until()'s catching up before an event
  bool quiet_until(Time target) const;  // no event, catching up or interrupt due by target
  void advance_to(Time target);     // advance() past its quiet case
  // Most windows find nothing to do: no event and no catching up due by the target (the window
  // horizon), no interrupt that could be taken. Then the clock just moves.
  void pay(Time cost) {             // advance(), inlined into the port accesses
    const Time target = now_ + cost;
    if (target < window_horizon_ && !interrupt_may_come()) {
      now_ = target;
      return;
    }
    advance_to(target);
  }
  void set_interrupt_flag(bool on) { interrupts_.flag = on; }
  // An AT routes the PC's IRQ 2 pin to the slave's line 1 (IRQ 9); the BIOS's int 71h handler
  // passes it on to int 0Ah, so a program hooking the old vector still gets it.
  static uint16_t routed_line_bit(uint8_t line) { return static_cast<uint16_t>(1u << (line == 2 ? 9 : line & 15)); }
  uint8_t in8_polled(Device* device, uint16_t port, uint8_t value);  // in8() of a port read again

  MachineConfig config_;
  Host* host_;
  std::unique_ptr<Host> default_host_;
  // Zeroed blocks from the allocator: the operating system's zero pages, so that building a
  // machine does not write a megabyte and a half it may never touch.
  struct FreeZeroed {
    void operator()(void* p) const;
  };
  template <typename T>
  using ZeroedArray = std::unique_ptr<T[], FreeZeroed>;
  template <typename T>
  static ZeroedArray<T> zeroed_array(size_t count);
  ZeroedArray<uint8_t> memory_;
  // The CPU's interrupt flag and the controller's "an unmasked request is waiting", side by side
  // so that the test of both, made at every port access, is one compare (the compilers' builtin:
  // the browser build's C++ library has no std::bit_cast).
  struct InterruptState {
    bool flag = true;
    bool pending = false;
  };
  InterruptState interrupts_;
  bool interrupt_may_come() const { return __builtin_bit_cast(uint16_t, interrupts_) == 0x0101; }
  bool realtime_ = false;
  Time now_ = 0;
  // What the inline paths read: the port bus (owned by impl_), the earliest event or sync over
  // the schedule (0 while the schedule must be read again, and always on a real-time machine,
  // where every window looks at the host clock) and the earliest sync alone (0 while stale).
  Device** ports_ = nullptr;
  Pic* pic_ = nullptr;  // owned by impl_: every acknowledge goes to it
  const Device* pic_ports_ = nullptr;  // the same controller, as the port bus knows it
  InterruptLines* lines_ = nullptr;  // the controller's
  const Device* rtc_ports_ = nullptr;  // the real-time clock, as the port bus knows it
  uint8_t* cmos_index_ = nullptr;      // its index register
  Time window_horizon_ = 0;
  Time sync_horizon_ = 0;
  // Poll detection: the sequence number counts every program-visible call; an in8() of the
  // port, value and sequence of the previous one is a poll.
  uint64_t call_sequence_ = 0;
  uint64_t last_in_sequence_ = ~uint64_t{0};
  uint16_t last_in_port_ = 0;
  uint8_t last_in_value_ = 0;
  std::unique_ptr<Impl> impl_;
};

// Every port access of the program: inline, so that a quiet access (no event, catching up or
// interrupt due) costs the device's own work and a few compares.
inline uint8_t Machine::in8(uint16_t port) {
  Device* device = ports_[port];
  uint8_t value = 0xFF;
  if (device) {
    catch_up(now_);
    value = device->in(port);
  }
  if (device && port == last_in_port_ && call_sequence_ == last_in_sequence_ && value == last_in_value_) [[unlikely]] {
    return in8_polled(device, port, value);
  }
  last_in_sequence_ = ++call_sequence_;
  last_in_port_ = port;
  last_in_value_ = value;
  pay(PORT_ACCESS_COST);
  return value;
}

// The end of interrupt that closes every handler and the clock's index that starts every read of
// it go to the chips' registers here, without a call: neither moves anything else of the chip.
inline void Machine::out8(uint16_t port, uint8_t value) {
  ++call_sequence_;
  if (Device* device = ports_[port]) {
    catch_up(now_);
    if (device == pic_ports_ && value == NON_SPECIFIC_EOI && !(port & 1)) lines_->end_of_interrupt((port & 0x80) != 0);
    else if (port == CMOS_INDEX_PORT && device == rtc_ports_) *cmos_index_ = value & CMOS_INDEX_MASK;
    else device->out(port, value);
  }
  pay(PORT_ACCESS_COST);
}

// ---------------------------------------------------------------------------------------------
// The program's view: calls on the machine the program runs on. One machine is current at a
// time (bound by Machine::exec, or by a test with MachineScope).
namespace current {
extern Machine* bound;        // the machine the program's calls go to, or nullptr
[[noreturn]] void none();     // a call with no machine running: throws std::logic_error
}  // namespace current

// Inline: every port access of the program goes through here.
inline Machine& machine() {
  if (!current::bound) current::none();
  return *current::bound;
}
bool has_machine();

class MachineScope {
 public:
  explicit MachineScope(Machine& m);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

inline uint8_t in8(uint16_t port) { return machine().in8(port); }
inline void out8(uint16_t port, uint8_t value) { machine().out8(port, value); }
inline void int86(uint8_t vector, Regs& regs) { machine().int86(vector, regs); }
inline void cli() { machine().cli(); }
inline void sti() { machine().sti(); }
inline void idle() { machine().idle(); }
inline void pace_frame(unsigned retraces) { machine().pace_frame(retraces); }
inline void mark(std::string_view label) { machine().mark(label); }
inline uint8_t* mem(uint16_t segment, uint16_t offset) { return machine().at(segment, offset); }
inline uint8_t* mem(FarPtr p) { return machine().at(linear(p)); }
inline void call_far(FarPtr where, Regs& regs) { machine().call_far(where, regs); }
inline FarPtr register_routine(Routine routine) { return machine().register_routine(std::move(routine)); }

}  // namespace platform
