/*
 * Gives a fuzz target its input folder and a reusable machine whose current directory is that
 * folder. A target puts its file in the folder first, then calls run, which rewinds the machine to
 * its snapshot before executing the program. The folder's files are outside the snapshot and stay
 * until overwritten or removed.
 */
#include "fuzz/harness/fuzz_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/dos.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

fs::path memory_folder_root() {
  const fs::path shm = "/dev/shm";
  std::error_code ignored;
  // The error code overload makes a failed check count as no such folder instead of throwing.
  return fs::is_directory(shm, ignored) ? shm : fs::temp_directory_path();
}

platform::MachineConfig in_folder(platform::MachineConfig config, const InputFolder& folder) {
  config.current_directory = folder.path();
  return config;
}

}  // namespace

InputFolder::InputFolder(std::string_view target)
    : path_((memory_folder_root() / ("kalvor-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()))).string()) {
  // An earlier process with the same id may have left this folder behind.
  fs::remove_all(path_);
  fs::create_directory(path_);
}

InputFolder::~InputFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void InputFolder::put(std::string_view name, const uint8_t* data, size_t size) const {
  const std::string file = path_ + "/" + std::string(name);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + file);
  size_t written = 0;
  // One write may take only part of the data, so the loop continues from what was written; an
  // error or zero ends it and the size check below throws.
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
  if (written != size) throw std::runtime_error("cannot write " + file);
}

void InputFolder::remove(std::string_view name) const {
  ::unlink((path_ + "/" + std::string(name)).c_str());
}

// The members are built in declaration order: the folder must exist before its path enters the
// configuration, and the snapshot needs the finished machine.
FuzzMachine::FuzzMachine(std::string_view target, platform::MachineConfig config)
    : folder_(target), machine_(in_folder(std::move(config), folder_)), snapshot_(machine_) {}

void FuzzMachine::restore(std::vector<std::string> environment, std::string command_tail) {
  snapshot_.restore();
  snapshot_.set_program_arguments(std::move(environment), std::move(command_tail));
}

int FuzzMachine::run(const platform::ProgramImage& image, const std::function<void(platform::Regs&)>& entry,
                     std::vector<std::string> environment, std::string command_tail) {
  restore(std::move(environment), std::move(command_tail));
  return machine_.exec(image, entry);
}

std::vector<uint32_t> chain_signature(platform::Machine& machine) {
  std::vector<uint32_t> signature;
  for (const platform::Dos::Block& b : machine.dos().memory_chain()) {
    // Owner goes in the high half and size in the low: owner 0x1234 with 0x10 paragraphs gives
    // 0x12340010.
    signature.push_back(static_cast<uint32_t>(b.owner) << 16 | b.paragraphs);
  }
  return signature;
}

}  // namespace fuzz
