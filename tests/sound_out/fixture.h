// A virtual PC running a tiny DOS program whose segment is the sound segment (its PSP at offset
// 0, as the stand-alone player runs), with the program's memory already shrunk so that the sound
// system can allocate. Files the sound system opens live in a fresh directory per fixture.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/modfile/modfile.h"
#include "sound/program.h"
#include "platform/machine.h"
#include "sound/entries.h"
#include "sound/state.h"

namespace sound_test {

class RecordingHost : public platform::Host {
 public:
  void audio(const uint8_t* bytes, size_t count, uint32_t rate, bool is_stereo) override {
    played.insert(played.end(), bytes, bytes + count);
    byte_rate = rate;
    stereo = is_stereo;
  }
  bool poll_key(uint16_t& key) override {
    if (keys.empty()) return false;
    key = keys.front();
    keys.erase(keys.begin());
    return true;
  }
  std::vector<uint8_t> played;
  std::vector<uint16_t> keys;  // ASCII codes the keyboard hands out, in order
  uint32_t byte_rate = 0;
  bool stereo = false;
};

struct Options {
  platform::CardKind card = platform::CardKind::Stereo;
  bool ems = true;
  uint16_t card_port = 0x220;
  std::string command_tail{};
};

class SoundMachine {
 public:
  // The sound segment and, above its own data, room for the tests' names and buffers.
  static constexpr uint16_t PROGRAM_PARAGRAPHS = 0x600;

  explicit SoundMachine(Options options = {}) {
    directory_ = std::filesystem::temp_directory_path() /
                 ("sound_out_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(directory_);
    config_.card = options.card;
    config_.ems = options.ems;
    config_.card_port = options.card_port;
    config_.command_tail = options.command_tail;
    config_.current_directory = directory_.string();
  }
  ~SoundMachine() { std::filesystem::remove_all(directory_); }

  void write_file(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(directory_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void write_text(const std::string& name, const std::string& text) const {
    write_file(name, std::vector<uint8_t>(text.begin(), text.end()));
  }

  // Runs `body` as the program: fresh sound state, installed at the program's segment.
  int run(const std::function<void(uint16_t segment)>& body) {
    platform::Machine machine(config_, &host);
    machine_ = &machine;
    const int code = machine.exec(sound::program_image(PROGRAM_PARAGRAPHS), [&](platform::Regs& regs) {
      sound::reset_state();
      const uint16_t psp = sound::start_program(regs, PROGRAM_PARAGRAPHS);
      body(psp);
    });
    machine_ = nullptr;
    return code;
  }

  platform::Machine& machine() { return *machine_; }
  RecordingHost host;

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path directory_;
  platform::MachineConfig config_;
  platform::Machine* machine_ = nullptr;
};

// Entry n through the table, as a host calls it.
inline platform::Regs call(uint8_t entry, platform::Regs regs = {}) {
  platform::call_far(sound::entry_address(sound::state().segment, entry), regs);
  return regs;
}

// A zero-terminated name in the program's segment (above the sound system's own data).
inline platform::Regs name_at(uint16_t segment, const std::string& name, uint16_t offset = 0x5000) {
  std::memcpy(platform::mem(segment, offset), name.c_str(), name.size() + 1);
  platform::Regs regs;
  regs.ds = segment;
  regs.dx = offset;
  return regs;
}

// Lets machine time run (the interrupt handlers do their work) until `until`.
inline void run_until(platform::Time until) {
  while (platform::machine().now() < until) platform::idle();
}

// A one-pattern module: channel 0 plays a looped square wave from row 0.
inline modfile::Module square_module(uint16_t loop_length = 64) {
  modfile::Module m;
  m.samples[0].data.resize(loop_length);
  for (size_t i = 0; i < m.samples[0].data.size(); ++i) m.samples[0].data[i] = (i % 32) < 16 ? 100 : -100;
  m.samples[0].loop_start = 0;
  m.samples[0].loop_length = loop_length;
  m.orders = {0};
  m.patterns.resize(1);
  m.patterns[0].rows[0][0] = {1, modfile::period_of(24), 0, 0};
  return m;
}

}  // namespace sound_test
