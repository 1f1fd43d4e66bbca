/*
 * Runs the sound system as a DOS program and drives it through its far-called entry table.
 * begin_play resets the state, installs the entries, places the module name, then calls the
 * entries in order up to SND_START. end_play undoes a successful start only.
 */
#include "sound/program.h"

#include <cstring>

#include "sound/entries.h"
#include "sound/standalone.h"
#include "sound/state.h"

namespace sound {

namespace {

constexpr uint32_t PROGRAM_END = PROGRAM_PARAGRAPHS * 16u;  // from the PSP, its own block's end

// The stand-alone player's levels: its own rate, every volume full.
void standalone_levels() {
  platform::Regs regs;
  regs.ax = STANDALONE_RATE;
  call_entry(SND_SET_MIX_RATE, regs);
  regs.set_al(255);
  regs.bx = 0xFFFF;
  call_entry(SND_SET_VOLUME, regs);
}

}  // namespace

platform::ProgramImage program_image(uint16_t paragraphs) {
  platform::ProgramImage image;
  // For the default 0x200 paragraphs the image is 0x1F0.
  image.paragraphs = paragraphs - 0x10u;  // the loader puts the PSP in front
  return image;
}

uint16_t start_program(const platform::Regs& entry, uint16_t paragraphs) {
  const uint16_t psp = entry.ds;
  platform::Regs shrink;
  shrink.set_ah(0x4A);
  shrink.es = psp;
  shrink.bx = paragraphs;
  platform::int86(0x21, shrink);
  install(psp);
  return psp;
}

// Takes regs by value: the caller's copy stays as it was, and the entry's results, carry included,
// are in the returned one.
platform::Regs call_entry(uint8_t n, platform::Regs regs) {
  platform::call_far(entry_address(state().segment, n), regs);
  return regs;
}

std::optional<platform::Regs> place_name(uint16_t segment, uint16_t offset, uint32_t end, std::string_view name) {
  // The first test keeps the unsigned subtraction from wrapping. With offset 0x1000 and end
  // 0x2000, 4095 characters fit with their zero and 4096 are refused.
  if (offset >= end || name.size() >= end - offset) return std::nullopt;
  uint8_t* to = platform::mem(segment, offset);
  std::memcpy(to, name.data(), name.size());
  to[name.size()] = 0;
  platform::Regs regs;
  regs.ds = segment;
  regs.dx = offset;
  return regs;
}

std::string_view play_failure_text(PlayResult result) {
  switch (result) {
    case PlayResult::Played: return "";
    case PlayResult::NameTooLong: return "file name too long for the player's name buffer";
    case PlayResult::NotAModule: return "not a module that loads (4 or 8 channels, 31 samples)";
    case PlayResult::NoCard: return "no sound card answered";
  }
  return "";
}

PlayResult begin_play(const platform::Regs& entry, std::string_view dos_name, const std::function<void()>& loaded) {
  reset_state();
  const uint16_t segment = start_program(entry);
  const std::optional<platform::Regs> name = place_name(segment, MODULE_NAME_OFFSET, PROGRAM_END, dos_name);
  if (!name) return PlayResult::NameTooLong;
  standalone_levels();
  call_entry(SND_INIT);
  if (call_entry(SND_LOAD_MODULE, *name).carry) return PlayResult::NotAModule;
  if (loaded) loaded();
  // The module is already loaded when the start fails, so its memory is released here; the caller
  // runs end_play only after Played.
  if (call_entry(SND_START).carry) {
    call_entry(SND_RELEASE);
    return PlayResult::NoCard;
  }
  return PlayResult::Played;
}

void end_play() {
  call_entry(SND_STOP);
  call_entry(SND_RELEASE);
}

}  // namespace sound
