// Every input, as the host environment (strings split at zero bytes), reaches the program through
// DOS's environment block, and the ULTRASND reader either takes five fields from a string that
// starts with the variable's name or gives all zeroes with carry set; it writes nothing in the
// machine's memory and reads nothing outside it (the sanitizers watch).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness/fuzz_machine.h"
#include "intro/intro_main.h"

namespace {

using fuzz::require;

// What the reader may look at: the vector table, DOS, the environment block (at most 32 KiB)
// and the PSP.
constexpr uint32_t WATCHED_BYTES = 0x20000;

fuzz::FuzzMachine& fuzz_machine() {
  static fuzz::FuzzMachine m("environment", [] {
    platform::MachineConfig config;
    config.card = platform::CardKind::None;
    config.program_name = "C:\\KALVOR.EXE";
    return config;
  }());
  return m;
}

std::vector<std::string> strings_of(const uint8_t* data, size_t size) {
  std::vector<std::string> strings(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      strings.emplace_back();
    } else {
      strings.back().push_back(static_cast<char>(data[i]));
    }
  }
  // An empty string would end the block early: DOS never hands one over.
  std::erase_if(strings, [](const std::string& s) { return s.empty(); });
  return strings;
}

bool names_the_variable(const std::vector<std::string>& environment) {
  for (const std::string& s : environment) {
    if (s.starts_with("ULTRASND=")) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzMachine& m = fuzz_machine();
  std::vector<std::string> environment = strings_of(data, size);
  const bool named = names_the_variable(environment);
  platform::ProgramImage image;
  image.paragraphs = 0x100;
  static std::vector<uint8_t> watched(WATCHED_BYTES);
  m.run(image, [&](platform::Regs& entry) {
    intro::reset_state();
    std::memcpy(watched.data(), m.machine().memory(), WATCHED_BYTES);
    platform::Regs result;
    intro::read_ultrasnd(entry.ds, result);
    require(std::memcmp(watched.data(), m.machine().memory(), WATCHED_BYTES) == 0);
    const intro::UltrasndSettings& u = intro::state().ultrasnd;
    if (result.carry) {
      require(result.ax == 0 && u.port == 0 && u.dma1 == 0 && u.dma2 == 0 && u.irq1 == 0 && u.irq2 == 0);
    } else {
      require(result.al() == 1 && named);
    }
  }, std::move(environment));
  return 0;
}
