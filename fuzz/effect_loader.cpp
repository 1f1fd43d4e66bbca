// Every input either loads as an effect or fails cleanly: the entry returns with the file
// closed, the tables and the store's fill consistent, and playing what loaded through the mixer
// reads and writes nothing outside its buffers. The first input byte is the loader's CL (bit 7:
// unsigned samples); the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sound/program.h"
#include "platform/machine.h"
#include "sound/card_driver.h"
#include "sound/effects.h"
#include "sound/entries.h"
#include "sound/mixer.h"
#include "sound/state.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x100;
constexpr uint16_t NAME_OFFSET = 0xF00;
constexpr int LOADS = 2;  // the second load lands behind the first in the store
constexpr int PASSES = 4;

const fs::path& work_directory() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("fuzz_effect_loader_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void require(bool condition) {
  if (!condition) std::abort();
}

void load_play_and_mix(uint16_t psp, uint8_t flags) {
  sound::SoundState& s = sound::state();
  const platform::Regs name = *sound::place_name(psp, NAME_OFFSET, PROGRAM_PARAGRAPHS * 16u, "FUZZ.SAM");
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
  {
    std::ofstream out(work_directory() / "FUZZ.SAM", std::ios::binary | std::ios::trunc);
    if (size > 1) out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  sound::reset_state();
  platform::MachineConfig config;
  config.current_directory = work_directory().string();
  config.card = platform::CardKind::None;
  platform::Machine machine(config);
  machine.exec(sound::program_image(PROGRAM_PARAGRAPHS), [&](platform::Regs& program) {
    const uint16_t psp = sound::start_program(program, PROGRAM_PARAGRAPHS);
    load_play_and_mix(psp, flags);
  });
  return 0;
}
