// The VGA: modes 13h (320x200, 256 colours, linear at A000h) and 3 (80x25 colour text at
// B800h), the DAC, the attribute controller's overscan and blink bits, the CRT controller's
// cursor location, the input status register with the vertical retrace, and the video BIOS
// (int 10h) calls that set those.
//
// Timing: a 25.175 MHz dot clock, 800 dots a line, 449 lines a frame (70.09 Hz, 14.27 ms). The
// last 41 lines of each frame (1.30 ms) are the vertical retrace, during which port 3DAh shows
// bit 3 (retrace) and bit 0 (display disabled). At the start of each retrace the host gets the
// frame as it is in memory at that moment, and may end the run.
//
// The attribute controller's sixteen palette registers are kept (port 3C0h, int 10h 1000h,
// 1002h, 1007h) and reset to the identity by a mode set, but the picture does not go through
// them: a pixel or text colour c always shows DAC entry c, which is what their identity gives.
// Both modes load the standard 256-entry default DAC, whose first sixteen entries are the
// sixteen text colours.
//
// The cursor: int 10h AH=01h keeps CX as the cursor type and loads CH and CL into the CRT
// controller's cursor start and end registers. This BIOS translates no CGA shapes but one: the
// default type 0607h, the CGA's underline, which a program sets to get the usual cursor back,
// loads the 16-line cell's underline lines 0Dh and 0Eh. A mode set restores that default. The
// host gets both registers with every frame.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

constexpr uint64_t VGA_DOT_CLOCK_HZ = 25'175'000;
constexpr uint64_t VGA_DOTS_PER_LINE = 800;
constexpr uint64_t VGA_LINES_PER_FRAME = 449;
constexpr uint64_t VGA_RETRACE_LINES = 41;
constexpr uint8_t VGA_STATUS_RETRACE = 0x08;
constexpr uint8_t VGA_STATUS_DISPLAY_DISABLED = 0x01;

// Machine time of the start and of the end of retrace number n (0-based).
Time retrace_start_time(uint64_t n);
Time retrace_end_time(uint64_t n);

// The BIOS's default 256-colour DAC contents, 6-bit (r, g, b).
std::array<uint8_t, 768> default_dac();

class Vga : public Device {
 public:
  explicit Vga(Machine& machine);

  Time next_event() const override { return next_edge_; }
  Time fire_event() override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  bool pollable(uint16_t port) const override { return port == 0x3DA; }

  uint64_t frame_number() const { return frames_; }
  uint8_t mode() const { return mode_; }
  bool in_retrace() const { return in_retrace_; }
  const std::array<uint8_t, 768>& dac() const { return dac_; }
  uint8_t border() const { return attribute_[ATTRIBUTE_OVERSCAN]; }
  bool blink_enabled() const { return (attribute_[ATTRIBUTE_MODE_CONTROL] & MODE_CONTROL_BLINK) != 0; }
  uint8_t cursor_row() const;
  uint8_t cursor_column() const;
  VideoFrame frame();  // what the host gets at a retrace

 private:
  void video_service(Regs& regs);
  void palette_service(Regs& regs);
  void set_mode(uint8_t mode, bool clear);
  void set_cursor(uint8_t row, uint8_t column);
  void set_cursor_shape(uint16_t type);
  void reset_attributes(uint8_t mode_control);
  unsigned cursor_location() const;

  Machine& machine_;
  uint8_t mode_ = 0x03;
  uint64_t frames_ = 0;
  bool in_retrace_ = false;
  Time next_edge_ = 0;

  std::array<uint8_t, 768> dac_{};
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
  uint8_t dac_write_component_ = 0, dac_read_component_ = 0;
  bool dac_reading_ = false;
  uint8_t pel_mask_ = 0xFF;

  // Attribute controller. Its index byte (port 3C0h): bits 0-4 the register, bit 5 set keeps
  // the display on (clear, the controller owns the palette and the screen goes blank).
  static constexpr uint8_t ATTRIBUTE_REGISTER_BITS = 0x1F;
  static constexpr uint8_t ATTRIBUTE_INDEX_BITS = 0x3F;
  static constexpr uint8_t ATTRIBUTE_PALETTE_REGISTERS = 16;  // 00h-0Fh
  static constexpr uint8_t ATTRIBUTE_MODE_CONTROL = 0x10;     // bit 3: blink, bit 6: 8-bit colour
  static constexpr uint8_t ATTRIBUTE_OVERSCAN = 0x11;
  static constexpr uint8_t ATTRIBUTE_PLANE_ENABLE = 0x12;
  static constexpr uint8_t MODE_CONTROL_BLINK = 0x08;
  static uint8_t attribute_register(uint8_t index) { return index & ATTRIBUTE_REGISTER_BITS; }

  // CRT controller registers this VGA uses.
  static constexpr uint8_t CRTC_CURSOR_START = 0x0A;
  static constexpr uint8_t CRTC_CURSOR_END = 0x0B;
  static constexpr uint8_t CRTC_CURSOR_HIGH = 0x0E;
  static constexpr uint8_t CRTC_CURSOR_LOW = 0x0F;

  std::array<uint8_t, 0x15> attribute_{};
  uint8_t attribute_index_ = 0x20;
  bool attribute_expects_data_ = false;

  std::array<uint8_t, 0x19> crtc_{};
  uint8_t crtc_index_ = 0;
  std::array<uint8_t, 5> sequencer_{};
  uint8_t sequencer_index_ = 0;
  std::array<uint8_t, 9> graphics_{};
  uint8_t graphics_index_ = 0;
  uint8_t misc_output_ = 0x67;
  uint16_t cursor_type_ = DEFAULT_CURSOR_TYPE;
  static constexpr uint16_t DEFAULT_CURSOR_TYPE = 0x0607;
};

}  // namespace platform
