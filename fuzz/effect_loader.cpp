// Every input either loads as an effect or fails cleanly: the entry returns with the file
// closed, the tables and the store's fill consistent, and playing what loaded through the mixer
// reads and writes nothing outside its buffers. The first input byte is the loader's CL (bit 7:
// unsigned samples); the rest is the file.
#include <cstdint>

#include "fuzz/harness/fuzz_machine.h"
#include "platform/dos.h"
#include "sound/card_driver.h"
#include "sound/effects.h"
#include "sound/entries.h"
#include "sound/mixer.h"
#include "sound/program.h"
#include "sound/state.h"

namespace {

using fuzz::require;

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x100;
constexpr uint16_t NAME_OFFSET = 0xF00;
constexpr char FILE_NAME[] = "FUZZ.SAM";
constexpr int LOADS = 2;  // the second load lands behind the first in the store
constexpr int PASSES = 4;

// No card (the loader and the mixer need none); the EMS store is put back with the machine.
fuzz::FuzzMachine& fuzz_machine() {
  static fuzz::FuzzMachine m("effect_loader", [] {
    platform::MachineConfig config;
    config.card = platform::CardKind::None;
    return config;
  }());
  return m;
}

void load_play_and_mix(uint16_t psp, uint8_t flags) {
  sound::SoundState& s = sound::state();
  const platform::Regs name = *sound::place_name(psp, NAME_OFFSET, PROGRAM_PARAGRAPHS * 16u, FILE_NAME);
  for (int i = 0; i < LOADS; ++i) {
    const uint16_t fill_before = s.ems_fill;
    platform::Regs regs = name;
    regs.cx = flags;
    sound::snd_load_effect(regs);
    require(!regs.carry);
    const uint16_t n = regs.ax / 2;
    require(regs.ax == 2 * i && s.effect_count == 2 * (i + 1));
    require((s.effect_length[n] & 1) == 0);
    require(s.effect_start[n] == fill_before);
    require(s.ems_fill == fill_before + (s.effect_length[n] >> 4) + 1);
  }
  require(!sound::alloc_dma_buffer());
  s.stereo_output = flags & 1;
  sound::compute_output_geometry();
  sound::build_volume_table();
  s.write_pos = s.mix_end = s.ring_offset;
  platform::Regs play;
  play.bx = 2;
  play.cx = static_cast<uint16_t>(4000 + 97 * flags);
  sound::snd_play_effect(play);
  play.bx = 0;
  sound::snd_play_effect(play);
  for (int pass = 0; pass < PASSES; ++pass) {
    sound::mix_tick();
    require(s.write_pos >= s.ring_offset && s.write_pos < s.ring_offset + s.ring_bytes);
  }
  platform::Regs none;
  sound::snd_free_effects(none);
  require(s.ems_frame == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t flags = size > 0 ? data[0] : 0;
  fuzz::FuzzMachine& m = fuzz_machine();
  m.folder().put(FILE_NAME, size > 1 ? data + 1 : data, size > 1 ? size - 1 : 0);
  sound::reset_state();
  m.run(sound::program_image(PROGRAM_PARAGRAPHS), [&](platform::Regs& program) {
    const uint16_t psp = sound::start_program(program, PROGRAM_PARAGRAPHS);
    load_play_and_mix(psp, flags);
    require(m.machine().dos().open_files() == 0);
  });
  return 0;
}
