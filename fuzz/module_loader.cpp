// Every input either loads as a module or fails cleanly: the entry returns with the file closed,
// memory given back on failure, and nothing read or written outside the loader's tables.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "sound/program.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/card_driver.h"
#include "sound/loader.h"
#include "sound/playback.h"
#include "sound/sequencer.h"
#include "sound/state.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x100;
constexpr uint16_t NAME_OFFSET = 0x300;
// A few rows' worth of ticks: the sequencer must stay inside its tables on whatever loaded.
constexpr int TICKS_AFTER_LOAD = 6 * 70;

const fs::path& work_directory() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("fuzz_module_loader_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(work_directory() / "FUZZ.MOD", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  sound::reset_state();
  platform::MachineConfig config;
  config.current_directory = work_directory().string();
  platform::Machine machine(config);
  machine.exec(sound::program_image(PROGRAM_PARAGRAPHS), [&](platform::Regs& program) {
    sound::start_program(program, PROGRAM_PARAGRAPHS);
    const platform::Regs name = *sound::place_name(program.ds, NAME_OFFSET, PROGRAM_PARAGRAPHS * 16u, "FUZZ.MOD");

    const auto before = machine.dos().memory_chain();
    platform::Regs regs = name;
    sound::snd_load_module(regs);
    if (regs.carry) {
      const auto after = machine.dos().memory_chain();
      bool same = after.size() == before.size();
      for (size_t i = 0; same && i < after.size(); ++i) {
        same = after[i].owner == before[i].owner && after[i].paragraphs == before[i].paragraphs;
      }
      if (!same) __builtin_trap();  // a failed load kept memory
      return;
    }
    for (int i = 0; i < TICKS_AFTER_LOAD; ++i) sound::seq_tick();
    sound::free_module_memory();
    sound::free_dma_buffer();
  });
  return 0;
}
