// Running test code as a DOS program on a fresh virtual PC: a small image holding the sound
// segment, the rest of conventional memory given back to DOS, files in a directory of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/state.h"

namespace sound::testing {

inline platform::MachineConfig config_in(const std::filesystem::path& directory) {
  platform::MachineConfig config;
  config.current_directory = directory.string();
  return config;
}

class DosProgram : public ::testing::Test {
 protected:
  DosProgram()
      : directory_(std::filesystem::temp_directory_path() /
                   ("sound_seq_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        made_(std::filesystem::create_directories(directory_)),
        machine(config_in(directory_)) {
    reset_state();
  }
  ~DosProgram() override { std::filesystem::remove_all(directory_); }

  void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(directory_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Run `body` as the program: the sound segment is its image, its block shrunk to fit.
  void run(const std::function<void()>& body) {
    platform::ProgramImage image;
    image.paragraphs = SOUND_SEGMENT_PARAGRAPHS;
    machine.exec(image, [&](platform::Regs& regs) {
      platform::Regs shrink;
      shrink.set_ah(0x4A);
      shrink.es = regs.es;
      shrink.bx = static_cast<uint16_t>(0x10 + SOUND_SEGMENT_PARAGRAPHS);
      platform::int86(0x21, shrink);
      state().segment = static_cast<uint16_t>(regs.es + 0x10);
      body();
    });
  }

  // A zero-terminated name in the sound segment, as a host passes it in DS:DX.
  platform::Regs name_regs(const std::string& name) {
    std::memcpy(platform::mem(state().segment, NAME_BUFFER_OFFSET), name.c_str(), name.size() + 1);
    platform::Regs regs;
    regs.ds = state().segment;
    regs.dx = NAME_BUFFER_OFFSET;
    return regs;
  }

  struct BlockView {
    uint16_t owner, paragraphs;
    bool operator==(const BlockView&) const = default;
  };
  std::vector<BlockView> memory_blocks() {
    std::vector<BlockView> blocks;
    for (const auto& b : machine.dos().memory_chain()) blocks.push_back({b.owner, b.paragraphs});
    return blocks;
  }
  uint16_t block_paragraphs(uint16_t segment) {
    for (const auto& b : machine.dos().memory_chain()) {
      if (b.mcb + 1 == segment) return b.paragraphs;
    }
    return 0;
  }

 private:
  std::filesystem::path directory_;
  bool made_;

 protected:
  platform::Machine machine;
};

}  // namespace sound::testing
