// Every input, as the configuration file SS.CFG, is read and then used: the reader closes the
// file and keeps each setting within what the rest of the system can use, and the output that
// the settings shape (mixer chip setup on the named port, the rate held to what that output
// carries, time constant, ring geometry, DMA programming on the named channel, a few mixed
// ticks) stays inside its 8 KiB region, with the
// DOS memory chain and the files as they were at the end. The card's reset is left out: its
// timed waits poll the PIT for half a second of machine time, which would cost more than every
// other step together.
#include <cstdint>
#include <cstring>

#include "fuzz/harness/fuzz_machine.h"
#include "platform/dos.h"
#include "sound/card_driver.h"
#include "sound/config.h"
#include "sound/mixer.h"
#include "sound/program.h"
#include "sound/state.h"

namespace {

using fuzz::require;

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x200;
constexpr uint16_t RING_REGION_BYTES = 0x2000;
constexpr int MIXED_TICKS = 8;

fuzz::FuzzMachine& fuzz_machine() {
  static fuzz::FuzzMachine m("config_file", platform::MachineConfig{});
  return m;
}

void require_usable_settings() {
  const sound::SoundState& s = sound::state();
  require(s.settings.irq_number < 8 && s.settings.dma_channel < 4);
  require(s.settings.dsp_reset_port >= 0x216 && s.settings.dsp_reset_port <= 0x286);
  require(s.music_mode < 4 && s.settings.music_system < 4 && s.settings.system_compatibility < 2);
}

void require_ring_inside_region() {
  const sound::SoundState& s = sound::state();
  require(s.ring_bytes > 0 && s.ring_bytes <= RING_REGION_BYTES);
  require(s.lead_bytes < s.ring_bytes);
  require(s.write_pos >= s.ring_offset && s.write_pos < s.ring_offset + s.ring_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzMachine& m = fuzz_machine();
  m.folder().put("SS.CFG", data, size);
  sound::reset_state();
  m.run(sound::program_image(PROGRAM_PARAGRAPHS), [&](platform::Regs& program) {
    platform::Machine& machine = m.machine();
    sound::start_program(program, PROGRAM_PARAGRAPHS);
    const auto chain = fuzz::chain_signature(machine);
    platform::Regs init;
    sound::snd_init(init);
    require(!init.carry && machine.dos().open_files() == 0);
    require_usable_settings();

    sound::SoundState& s = sound::state();
    require(!sound::alloc_dma_buffer());
    sound::mixer_setup();
    sound::build_volume_table();
    sound::hold_rate_to_output();
    require(s.mix_rate >= sound::OUTPUT_RATE_MIN &&
            s.mix_rate <= (s.stereo_output == 1 ? sound::OUTPUT_RATE_MAX_STEREO : sound::OUTPUT_RATE_MAX_MONO));
    sound::compute_time_constant();
    sound::compute_output_geometry();
    s.write_pos = s.mix_end = s.ring_offset;
    require_ring_inside_region();
    for (int i = 0; i < MIXED_TICKS; ++i) {
      sound::mix_tick();
      require_ring_inside_region();
    }
    sound::program_dma(s.dma_segment, s.ring_offset, s.ring_bytes);
    sound::free_dma_buffer();
    require(fuzz::chain_signature(machine) == chain && machine.dos().open_files() == 0);
  });
  return 0;
}
