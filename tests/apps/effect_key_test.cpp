// The stand-alone program on a default run finds the shipped effect sample and plays it on 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/data_directories.h"
#include "platform/machine.h"
#include "sound/entries.h"
#include "sound/program.h"
#include "sound/state.h"

namespace {

namespace fs = std::filesystem;

// Offline: types `key` half a second in, Esc at one and a half; keeps what the card plays.
class KeyAt : public platform::Host {
 public:
  explicit KeyAt(uint16_t key) : key_(key) {}
  bool poll_key(uint16_t& key) override {
    const platform::Time now = platform::machine().now();
    if (step_ == 0 && now >= platform::PS_PER_SECOND / 2) {
      key = key_;
      key_byte = pcm.size();
    }
    else if (step_ == 1 && now >= platform::PS_PER_SECOND * 3 / 2) key = 0x011B;
    else return false;
    ++step_;
    return true;
  }
  void audio(const uint8_t* bytes, size_t count, uint32_t, bool) override {
    pcm.insert(pcm.end(), bytes, bytes + count);
  }
  std::vector<uint8_t> pcm;
  size_t key_byte = 0;  // how much the card had played when the key came

 private:
  uint16_t key_;
  int step_ = 0;
};

struct Played {
  std::vector<uint8_t> pcm;
  size_t key_byte;
};

Played play_with_key(uint16_t key, const std::string& module_directory) {
  KeyAt host(key);
  platform::MachineConfig config;
  config.current_directory = module_directory;
  config.data_directories = apps::player_data_directories();
  config.command_tail = "KALVOR.MOD";
  sound::reset_state();
  platform::Machine machine(config, &host);
  machine.exec(sound::program_image(), [&](platform::Regs& regs) {
    sound::start_program(regs);
    platform::call_far(sound::entry_address(sound::state().segment, sound::SND_STANDALONE_MAIN), regs);
  });
  return {host.pcm, host.key_byte};
}

TEST(EffectKey, TheShippedSampleIsFoundAndPlaysOnOne) {
  // The module alone in a directory of its own: the sample comes from the data directories (the
  // test binary sits beside the build's SAMPLE1.SAM).
  const fs::path dir = fs::temp_directory_path() / ("effect_key_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(KALVOR_BIN_DIR) / "KALVOR.MOD", dir / "KALVOR.MOD", fs::copy_options::overwrite_existing);
  testing::internal::CaptureStdout();
  const auto plain = play_with_key('x', dir.string());
  const auto with_effect = play_with_key('1', dir.string());
  const std::string printed = testing::internal::GetCapturedStdout();
  fs::remove_all(dir);
  EXPECT_EQ(printed.find("FX ERROR"), std::string::npos) << printed;
  ASSERT_EQ(plain.pcm.size(), with_effect.pcm.size());
  ASSERT_GT(with_effect.key_byte, 0u);
  size_t before = 0, after = 0;
  for (size_t i = 0; i < plain.pcm.size(); ++i) {
    if (plain.pcm[i] != with_effect.pcm[i]) ++(i < with_effect.key_byte ? before : after);
  }
  EXPECT_EQ(before, 0u) << "nothing differs before the key";
  EXPECT_GT(after, (plain.pcm.size() - with_effect.key_byte) / 2) << "the chime is heard after it";
}

}  // namespace
