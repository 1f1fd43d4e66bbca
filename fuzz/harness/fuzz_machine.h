// The fuzz targets' virtual PC: one per process, built once and put back to its first state
// before every input, so that an execution costs the program's run rather than the building and
// zeroing of a whole PC. Inputs reach the program as files in a folder in memory (tmpfs) that
// goes away with the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/snapshot.h"

namespace fuzz {

// A check of the target failed: stop here so that the fuzzer keeps the input.
inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

// A folder of its own in /dev/shm (or the temp folder where there is none), named after the
// target and the process so that a sweep can tell the folders of dead processes.
class InputFolder {
 public:
  explicit InputFolder(std::string_view target);
  ~InputFolder();
  InputFolder(const InputFolder&) = delete;
  InputFolder& operator=(const InputFolder&) = delete;

  const std::string& path() const { return path_; }
  void put(std::string_view name, const uint8_t* data, size_t size) const;
  void remove(std::string_view name) const;

 private:
  std::string path_;
};

class FuzzMachine {
 public:
  // `config.current_directory` is replaced by the input folder.
  FuzzMachine(std::string_view target, platform::MachineConfig config);

  platform::Machine& machine() { return machine_; }
  const InputFolder& folder() const { return folder_; }

  // Puts the machine back as it was built and hands DOS the next program's environment and
  // command tail.
  void restore(std::vector<std::string> environment = {}, std::string command_tail = {});
  // restore(), then runs `entry` as a program of `image`. Gives the program's exit code.
  int run(const platform::ProgramImage& image, const std::function<void(platform::Regs&)>& entry,
          std::vector<std::string> environment = {}, std::string command_tail = {});

 private:
  InputFolder folder_;
  platform::Machine machine_;
  platform::Snapshot snapshot_;
};

// The DOS memory chain's blocks (owner, size) for comparing before and after.
std::vector<uint32_t> chain_signature(platform::Machine& machine);

}  // namespace fuzz
