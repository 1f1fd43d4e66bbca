/*
 * Models the adapter as one set of register arrays that three callers share: programs through in()
 * and out(), int 10h through video_service(), and the machine's timer through fire_event(). Port
 * writes and BIOS calls mostly just store values; the picture is put together when frame()
 * collects mode, DAC, border and cursor at the start of a retrace. The constructor brings the
 * adapter up in mode 3, hooks it to the ports, the timer and the interrupt vector, and later mode
 * changes go through set_mode(). The cursor position is read back from the CRT controller
 * registers, so a move made through the ports also shows up in the BIOS call that reports it.
 */
#include "platform/vga.h"

#include <algorithm>

#include "platform/bios.h"

namespace platform {

namespace {
constexpr uint64_t DOTS_PER_FRAME = VGA_DOTS_PER_LINE * VGA_LINES_PER_FRAME;
// The retrace closes the frame, so it begins after 449 - 41 = 408 lines, or 326,400 of the frame's
// 359,200 dots.
constexpr uint64_t DOTS_BEFORE_RETRACE = VGA_DOTS_PER_LINE * (VGA_LINES_PER_FRAME - VGA_RETRACE_LINES);
constexpr uint32_t SCREEN_BYTES = 64000;
constexpr uint32_t TEXT_PAGE_BYTES = 0x4000;  // what mode 3 clears: 16 KiB, four 80x25 pages
constexpr uint8_t TEXT_COLUMNS = 80;
constexpr uint8_t TEXT_ROWS = 25;
// The cursor lines of mode 3's 16-line cell: the two above the bottom line.
constexpr uint8_t TEXT_CURSOR_START = 0x0D;
constexpr uint8_t TEXT_CURSOR_END = 0x0E;
constexpr uint8_t TEXT_MODE_CONTROL = 0x0C;      // blink on, line graphics
constexpr uint8_t GRAPHICS_MODE_CONTROL = 0x41;  // 8-bit colour, graphics

// One hue circle of the default DAC: 24 colours at one intensity and saturation, going
// blue, magenta, red, yellow, green, cyan and back, between the lowest and highest of `levels`.
void hue_circle(uint8_t* out, const std::array<uint8_t, 5>& levels) {
  // Fills 24 entries, 72 bytes from `out`. Each phase covers four steps and stops one short of its
  // end colour, which the next phase supplies as its first, so no colour comes twice. With levels
  // 0, 16, 31, 47, 63, entry 5 is phase 1, step 1: red stays at 63, green at 0, and blue has
  // fallen to levels[3], 47.
  const uint8_t lo = levels[0], hi = levels[4];
  for (int i = 0; i < 24; ++i) {
    const int phase = i / 4, step = i % 4;
    uint8_t r = lo, g = lo, b = lo;
    switch (phase) {
      case 0: r = levels[step]; b = hi; break;          // blue -> magenta
      case 1: r = hi; b = levels[4 - step]; break;      // magenta -> red
      case 2: r = hi; g = levels[step]; break;          // red -> yellow
      case 3: g = hi; r = levels[4 - step]; break;      // yellow -> green
      case 4: g = hi; b = levels[step]; break;          // green -> cyan
      default: b = hi; g = levels[4 - step]; break;     // cyan -> blue
    }
    out[i * 3] = r;
    out[i * 3 + 1] = g;
    out[i * 3 + 2] = b;
  }
}
}  // namespace

// Both edges are converted from the total dot count since time 0, not by adding up frame lengths,
// so rounding can't build up over a long run. Retrace 0 starts at dot 326,400 and ends at dot
// 359,200, where frame 1 begins.
Time retrace_start_time(uint64_t n) { return tick_time(n * DOTS_PER_FRAME + DOTS_BEFORE_RETRACE, VGA_DOT_CLOCK_HZ); }
Time retrace_end_time(uint64_t n) { return tick_time((n + 1) * DOTS_PER_FRAME, VGA_DOT_CLOCK_HZ); }

std::array<uint8_t, 768> default_dac() {
  std::array<uint8_t, 768> dac{};
  // 0-15: the sixteen text colours.
  for (int c = 0; c < 16; ++c) {
    // Bit 3 lifts all three components by 21, and bits 2, 1 and 0 add 42 to red, green and blue.
    // Colour 12 (1100b) becomes 63, 21, 21, a light red.
    const uint8_t low = (c & 8) ? 21 : 0;
    dac[c * 3] = static_cast<uint8_t>(low + ((c & 4) ? 42 : 0));
    dac[c * 3 + 1] = static_cast<uint8_t>(low + ((c & 2) ? 42 : 0));
    dac[c * 3 + 2] = static_cast<uint8_t>(low + ((c & 1) ? 42 : 0));
  }
  // The loop gave colour 6 equal red and green of 42; halving the green must come after it.
  dac[6 * 3 + 1] = 21;  // brown, not dark yellow
  // 16-31: a grey ramp.
  constexpr std::array<uint8_t, 16> greys{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) std::fill_n(&dac[(16 + i) * 3], 3, greys[i]);
  // 32-247: nine hue circles, three saturations at each of three intensities.
  constexpr std::array<std::array<uint8_t, 5>, 9> circles{{
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16},
  }};
  // Each circle takes 24 entries, so the ninth starts at 32 + 8 * 24 = 224 and ends at 247.
  for (int c = 0; c < 9; ++c) hue_circle(&dac[(32 + c * 24) * 3], circles[c]);
  // 248-255 stay black.
  return dac;
}

// Sets up mode 3 piece by piece instead of calling set_mode(), so text memory is not cleared here.
// The machine keeps a pointer to this object and the int 10h routine captures it, so the object
// must stay at its address for as long as the machine can use either.
Vga::Vga(Machine& machine) : Device(KeepsNothingLazily{}), machine_(machine) {
  reset_attributes(TEXT_MODE_CONTROL);
  attribute_[ATTRIBUTE_PLANE_ENABLE] = 0x0F;
  dac_ = default_dac();
  set_cursor_shape(DEFAULT_CURSOR_TYPE);
  machine_.map_ports(0x3C0, 16, this);
  machine_.map_ports(0x3D4, 2, this);
  machine_.map_ports(0x3DA, 1, this);
  // Set before attach(), so that next_event() gives the machine the first retrace and not the
  // initial 0.
  next_edge_ = retrace_start_time(0);
  machine_.attach(this);
  machine_.set_vector(0x10, machine_.register_routine([this](Regs& regs) { video_service(regs); }));
  machine_.write8(linear(BDA_SEGMENT, BDA_VIDEO_MODE), mode_);
  machine_.write16(linear(BDA_SEGMENT, BDA_SCREEN_COLUMNS), TEXT_COLUMNS);
  // The BIOS data area holds the number of the last row, 24, not the row count.
  machine_.write8(linear(BDA_SEGMENT, BDA_SCREEN_ROWS), TEXT_ROWS - 1);
}

// Runs at each edge and switches between display and retrace, returning the time of the next edge.
// frames_ goes up at the start of a retrace: the first call asks for the end of retrace 0 and then
// makes frames_ 1, so the second call asks for the start of retrace 1.
Time Vga::fire_event() {
  if (in_retrace_) {
    in_retrace_ = false;
    next_edge_ = retrace_start_time(frames_);
    return next_edge_;
  }
  in_retrace_ = true;
  next_edge_ = retrace_end_time(frames_);
  // Must follow retrace_end_time(), which needs the number of the current retrace, and precede
  // frame(), so the host's first frame is number 1.
  ++frames_;
  Host& host = machine_.host();
  host.video_frame(frame());
  // Asked after the frame is delivered, so the host has the last picture before the exception
  // unwinds the run.
  if (!host.keep_running()) throw ProgramExit{.code = 0, .host_stopped = true};
  return next_edge_;
}

unsigned Vga::cursor_location() const { return (crtc_[CRTC_CURSOR_HIGH] << 8) | crtc_[CRTC_CURSOR_LOW]; }
// The row and column are split by 80 in both modes. Location 323 (high byte 01h, low byte 43h) is
// row 4, column 3.
uint8_t Vga::cursor_row() const { return static_cast<uint8_t>(cursor_location() / TEXT_COLUMNS); }
uint8_t Vga::cursor_column() const { return static_cast<uint8_t>(cursor_location() % TEXT_COLUMNS); }

// The pixel or text pointer and the DAC pointer lead into live memory, not to a copy, so a host
// that wants to keep a picture must copy it before the program runs on. Only the pointer that fits
// the mode is filled in here.
VideoFrame Vga::frame() {
  VideoFrame f;
  f.number = frames_;
  f.time = machine_.now();
  f.mode = mode_;
  if (mode_ == 0x13) f.pixels = machine_.at(VGA_SEGMENT, 0);
  else f.text = machine_.at(TEXT_SEGMENT, 0);
  f.dac = dac_.data();
  f.border = border();
  f.cursor_row = cursor_row();
  f.cursor_column = cursor_column();
  f.cursor_start = crtc_[CRTC_CURSOR_START];
  f.cursor_end = crtc_[CRTC_CURSOR_END];
  f.blink_enabled = blink_enabled();
  return f;
}

uint8_t Vga::in(uint16_t port) {
  switch (port) {
    case 0x3DA:
      attribute_expects_data_ = false;  // reading the status resets the attribute flip-flop
      return in_retrace_ ? (VGA_STATUS_RETRACE | VGA_STATUS_DISPLAY_DISABLED) : 0;
    case 0x3C0: return attribute_index_;
    case 0x3C1: {
      // The stored index still carries the display bit, which has to be masked off: index 31h
      // reads register 11h, the overscan.
      const uint8_t index = attribute_register(attribute_index_);
      return index < attribute_.size() ? attribute_[index] : 0xFF;
    }
    case 0x3C4: return sequencer_index_;
    case 0x3C5: return sequencer_index_ < sequencer_.size() ? sequencer_[sequencer_index_] : 0xFF;
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
      // Three reads deliver red, green and blue of one entry, then move on to the next. The 8-bit
      // index wraps from 255 to 0, so the subscript never goes past 767. Reading has its own index
      // and component, apart from those for writing.
      const uint8_t v = dac_[dac_read_index_ * 3 + dac_read_component_];
      if (++dac_read_component_ == 3) {
        dac_read_component_ = 0;
        ++dac_read_index_;
      }
      return v;
    }
    case 0x3CC: return misc_output_;
    case 0x3CE: return graphics_index_;
    case 0x3CF: return graphics_index_ < graphics_.size() ? graphics_[graphics_index_] : 0xFF;
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc_index_ < crtc_.size() ? crtc_[crtc_index_] : 0xFF;
    default: return 0xFF;
  }
}

void Vga::out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0:
      // One port takes index and data in turn. After a read of 3DAh, writing 31h and then 05h
      // selects register 11h and sets the overscan to 5.
      if (!attribute_expects_data_) {
        attribute_index_ = value & ATTRIBUTE_INDEX_BITS;
      } else if (attribute_register(attribute_index_) < attribute_.size()) {
        attribute_[attribute_register(attribute_index_)] = value;
      }
      // Flips even when the data byte was dropped for a bad index; otherwise the program's next
      // index byte would be taken as data.
      attribute_expects_data_ = !attribute_expects_data_;
      return;
    case 0x3C2: misc_output_ = value; return;
    case 0x3C4: sequencer_index_ = value; return;
    case 0x3C5: if (sequencer_index_ < sequencer_.size()) sequencer_[sequencer_index_] = value; return;
    case 0x3C6: pel_mask_ = value; return;
    case 0x3C7:
      dac_read_index_ = value;
      // A new index restarts at red, even if the previous entry was left half read.
      dac_read_component_ = 0;
      dac_reading_ = true;
      return;
    case 0x3C8:
      dac_write_index_ = value;
      dac_write_component_ = 0;
      dac_reading_ = false;
      return;
    case 0x3C9:
      // DAC components have 6 bits; the BIOS calls that load the DAC apply the same mask.
      dac_[dac_write_index_ * 3 + dac_write_component_] = value & 0x3F;
      if (++dac_write_component_ == 3) {
        dac_write_component_ = 0;
        ++dac_write_index_;
      }
      return;
    case 0x3CE: graphics_index_ = value; return;
    case 0x3CF: if (graphics_index_ < graphics_.size()) graphics_[graphics_index_] = value; return;
    case 0x3D4: crtc_index_ = value; return;
    case 0x3D5: if (crtc_index_ < crtc_.size()) crtc_[crtc_index_] = value; return;
    default: return;
  }
}

void Vga::set_cursor(uint8_t row, uint8_t column) {
  // A column past 79 runs on into the next row: row 2, column 85 gives 245, which reads back as
  // row 3, column 5. The BIOS data area below gets the row and column as they were passed.
  const unsigned location = row * TEXT_COLUMNS + column;
  crtc_[CRTC_CURSOR_HIGH] = static_cast<uint8_t>(location >> 8);
  crtc_[CRTC_CURSOR_LOW] = static_cast<uint8_t>(location);
  machine_.write16(linear(BDA_SEGMENT, BDA_CURSOR_POSITIONS), static_cast<uint16_t>((row << 8) | column));
}

void Vga::reset_attributes(uint8_t mode_control) {
  // Leaves the plane enable register alone, so the constructor's value survives a mode set.
  for (uint8_t i = 0; i < ATTRIBUTE_PALETTE_REGISTERS; ++i) attribute_[i] = i;
  attribute_[ATTRIBUTE_MODE_CONTROL] = mode_control;
  attribute_[ATTRIBUTE_OVERSCAN] = 0;
}

void Vga::set_cursor_shape(uint16_t type) {
  // The type is kept apart from the registers because the default loads 0Dh and 0Eh, from which
  // the 0607h that AH=03h must report could not be recovered.
  cursor_type_ = type;
  const bool default_type = type == DEFAULT_CURSOR_TYPE;
  crtc_[CRTC_CURSOR_START] = default_type ? TEXT_CURSOR_START : static_cast<uint8_t>(type >> 8);
  crtc_[CRTC_CURSOR_END] = default_type ? TEXT_CURSOR_END : static_cast<uint8_t>(type);
}

// An unsupported mode returns before anything changes, so mode, palette, memory and cursor all
// stay as they were.
void Vga::set_mode(uint8_t mode, bool clear) {
  if (mode != 0x13 && mode != 0x03) return;  // the only two modes this adapter offers
  mode_ = mode;
  dac_ = default_dac();
  reset_attributes(mode == 0x13 ? GRAPHICS_MODE_CONTROL : TEXT_MODE_CONTROL);
  set_cursor_shape(DEFAULT_CURSOR_TYPE);
  if (clear) {
    if (mode == 0x13) {
      std::fill_n(machine_.at(VGA_SEGMENT, 0), SCREEN_BYTES, uint8_t{0});
    } else {
      // Each word is a space (20h) with attribute 07h, light grey on black; the character lies in
      // the low byte. Zero bytes would also look blank, but programs reading the screen would not
      // find spaces.
      for (uint32_t i = 0; i < TEXT_PAGE_BYTES; i += 2) machine_.write16(linear(TEXT_SEGMENT, 0) + i, 0x0720);
    }
  }
  set_cursor(0, 0);
  machine_.write8(linear(BDA_SEGMENT, BDA_VIDEO_MODE), mode);
  machine_.write16(linear(BDA_SEGMENT, BDA_SCREEN_COLUMNS), mode == 0x13 ? 40 : TEXT_COLUMNS);
}

// Works on the register arrays directly, so the index and data state of the ports is not
// disturbed. Register numbers out of range change nothing, and the reading calls then leave the
// caller's registers as they were.
void Vga::palette_service(Regs& regs) {
  switch (regs.al()) {
    case 0x00:  // one palette register
      if (regs.bl() < ATTRIBUTE_PALETTE_REGISTERS) attribute_[regs.bl()] = regs.bh();
      return;
    case 0x01:  // overscan
      attribute_[ATTRIBUTE_OVERSCAN] = regs.bh();
      return;
    case 0x02:  // all palette registers and the overscan from ES:DX
      // The bound is inclusive because the table has 17 bytes: 16 palette registers, then the
      // overscan.
      for (uint16_t i = 0; i <= ATTRIBUTE_PALETTE_REGISTERS; ++i) {
        // The cast makes the offset wrap inside the segment at 64 KiB, as real-mode addressing
        // does.
        const uint8_t value = machine_.read8(linear(regs.es, static_cast<uint16_t>(regs.dx + i)));
        attribute_[i < ATTRIBUTE_PALETTE_REGISTERS ? i : ATTRIBUTE_OVERSCAN] = value;
      }
      return;
    case 0x03: {  // blink or intensity
      // Only the blink bit may change: with 0Ch in the register, BL = 0 gives 04h and any other BL
      // gives 0Ch again.
      const uint8_t others = attribute_[ATTRIBUTE_MODE_CONTROL] & static_cast<uint8_t>(~MODE_CONTROL_BLINK);
      attribute_[ATTRIBUTE_MODE_CONTROL] = static_cast<uint8_t>(others | (regs.bl() ? MODE_CONTROL_BLINK : 0));
      return;
    }
    case 0x07:
      if (regs.bl() < ATTRIBUTE_PALETTE_REGISTERS) regs.set_bh(attribute_[regs.bl()]);
      return;
    case 0x08:
      regs.set_bh(attribute_[ATTRIBUTE_OVERSCAN]);
      return;
    case 0x10:  // one colour register
      if (regs.bx < 256) {
        dac_[regs.bx * 3] = regs.dh() & 0x3F;
        dac_[regs.bx * 3 + 1] = regs.ch() & 0x3F;
        dac_[regs.bx * 3 + 2] = regs.cl() & 0x3F;
      }
      return;
    case 0x12:  // a block of colour registers from ES:DX
      // Stops at the end of the DAC whatever CX says: BX = 250 with CX = 10 loads entries 250 to
      // 255 only.
      for (uint32_t i = 0; i < regs.cx && regs.bx + i < 256; ++i) {
        for (uint32_t c = 0; c < 3; ++c) {
          dac_[(regs.bx + i) * 3 + c] = machine_.read8(linear(regs.es, static_cast<uint16_t>(regs.dx + i * 3 + c))) & 0x3F;
        }
      }
      return;
    case 0x15:
      if (regs.bx < 256) {
        regs.set_dh(dac_[regs.bx * 3]);
        regs.set_ch(dac_[regs.bx * 3 + 1]);
        regs.set_cl(dac_[regs.bx * 3 + 2]);
      }
      return;
    case 0x17:  // read a block of colour registers to ES:DX
      for (uint32_t i = 0; i < regs.cx && regs.bx + i < 256; ++i) {
        for (uint32_t c = 0; c < 3; ++c) {
          machine_.write8(linear(regs.es, static_cast<uint16_t>(regs.dx + i * 3 + c)), dac_[(regs.bx + i) * 3 + c]);
        }
      }
      return;
    default:
      return;
  }
}

void Vga::video_service(Regs& regs) {
  switch (regs.ah()) {
    // Bit 7 of AL asks to keep the screen contents, so AL = 93h selects mode 13h without clearing.
    case 0x00: set_mode(regs.al() & 0x7F, (regs.al() & 0x80) == 0); return;
    case 0x01: set_cursor_shape(regs.cx); return;
    case 0x02: set_cursor(regs.dh(), regs.dl()); return;
    case 0x03:
      regs.set_dh(cursor_row());
      regs.set_dl(cursor_column());
      regs.cx = cursor_type_;
      return;
    case 0x0F:
      regs.set_al(mode_);
      regs.set_ah(mode_ == 0x13 ? 40 : TEXT_COLUMNS);
      regs.set_bh(0);
      return;
    case 0x10: palette_service(regs); return;
    case 0x1A:  // display combination: a VGA with a colour display
      // AL = 1Ah in the answer tells the caller that this function exists.
      if (regs.al() == 0x00) {
        regs.set_al(0x1A);
        regs.bx = 0x0008;
      }
      return;
    default:
      return;
  }
}

}  // namespace platform
