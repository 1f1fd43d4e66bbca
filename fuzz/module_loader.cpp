// Every input either loads as a module or is refused cleanly: the entry returns with the file
// closed and the DOS memory chain intact, a refused load gives back every block it took, and a
// few rows of playing what loaded stay inside the sequencer's tables (the sanitizers watch).
#include <cstdint>

#include "fuzz/harness/fuzz_machine.h"
#include "platform/dos.h"
#include "sound/card_driver.h"
#include "sound/loader.h"
#include "sound/playback.h"
#include "sound/program.h"
#include "sound/sequencer.h"
#include "sound/state.h"

namespace {

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x100;
constexpr uint16_t NAME_OFFSET = 0x300;
constexpr char FILE_NAME[] = "FUZZ.MOD";
// A few rows' worth of ticks: the sequencer must stay inside its tables on whatever loaded.
constexpr int TICKS_AFTER_LOAD = 6 * 70;

fuzz::FuzzMachine& fuzz_machine() {
  static fuzz::FuzzMachine m("module_loader", platform::MachineConfig{});
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzMachine& m = fuzz_machine();
  m.folder().put(FILE_NAME, data, size);
  sound::reset_state();
  m.run(sound::program_image(PROGRAM_PARAGRAPHS), [&](platform::Regs& program) {
    sound::start_program(program, PROGRAM_PARAGRAPHS);

    platform::Machine& machine = m.machine();
    const auto before = fuzz::chain_signature(machine);
    platform::Regs regs = *sound::place_name(program.ds, NAME_OFFSET, PROGRAM_PARAGRAPHS * 16u, FILE_NAME);
    sound::snd_load_module(regs);
    fuzz::require(machine.dos().open_files() == 0);
    if (regs.carry) {
      fuzz::require(fuzz::chain_signature(machine) == before);  // a refused load kept nothing
      return;
    }
    fuzz::require(!machine.dos().memory_chain().empty());
    for (int i = 0; i < TICKS_AFTER_LOAD; ++i) sound::seq_tick();
    sound::free_module_memory();
    sound::free_dma_buffer();
    fuzz::require(fuzz::chain_signature(machine) == before);  // everything loaded was given back
  });
  return 0;
}
