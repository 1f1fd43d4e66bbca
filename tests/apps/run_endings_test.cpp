// How a run of the binaries ends: the exit code, the one line on stderr, and what is left on
// disk, for set-ups a new user might try. Each case runs a binary offline in a directory of its
// own holding a small fixture (a configuration file, a broken module).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string BIN = KALVOR_BIN_DIR;
const std::string MODULE = BIN + "/KALVOR.MOD";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A 4-channel module of one pattern whose 31 samples of 20,000 bytes each (their data not in
// the file, which the loader allows) need more memory than DOS has.
std::string module_too_big_for_memory() {
  std::string m(1084 + 1024, '\0');
  for (int k = 0; k < 31; ++k) {
    const size_t record = 20 + 30 * static_cast<size_t>(k);
    m[record + 22] = static_cast<char>(10000 >> 8);  // length in words, big-endian
    m[record + 23] = static_cast<char>(10000 & 0xFF);
    m[record + 25] = 64;
  }
  m[950] = 1;  // song length
  m.replace(1080, 4, "M.K.");
  return m;
}

struct Outcome {
  int exit_code = -1;
  std::string err;
};

// Runs `command` (a shell line) in `dir` with a clean environment.
Outcome run_in(const fs::path& dir, const std::string& command) {
  const std::string line = "cd '" + dir.string() + "' && env -i PATH=\"$PATH\" " + command +
                           " >stdout.txt 2>stderr.txt </dev/null";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "stderr.txt")};
}

struct EndingCase {
  const char* what;
  std::function<void(const fs::path&)> fixture;  // may be empty
  std::string command;
  int exit_code;
  std::vector<std::string> words;  // each must appear in stderr
  std::function<bool(const fs::path&)> on_disk;  // may be empty
};

class RunEndings : public testing::Test {
 protected:
  void check(const std::vector<EndingCase>& cases) {
    for (const EndingCase& c : cases) {
      const fs::path dir = fs::temp_directory_path() / ("run_endings_" + std::to_string(getpid()) + "_" + std::to_string(n_++));
      fs::remove_all(dir);
      fs::create_directories(dir);
      if (c.fixture) c.fixture(dir);
      const Outcome o = run_in(dir, c.command);
      EXPECT_EQ(o.exit_code, c.exit_code) << c.what << "\n" << o.err;
      for (const std::string& w : c.words) EXPECT_NE(o.err.find(w), std::string::npos) << c.what << ": no \"" << w << "\" in\n" << o.err;
      // One line: the reason, not a cascade (usage errors add the usage after it).
      if (c.exit_code == 1) {
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.what << "\n" << o.err;
      }
      if (c.on_disk) {
        EXPECT_TRUE(c.on_disk(dir)) << c.what;
      }
      fs::remove_all(dir);
    }
  }

 private:
  int n_ = 0;
};

auto config(const std::string& text) {
  return [text](const fs::path& dir) { write_file(dir / "SS.CFG", text); };
}

bool status_says(const fs::path& file, const std::string& start) { return slurp(file).rfind(start, 0) == 0; }

const std::string INTRO = BIN + "/intro --render out";
const std::string PLAYER = BIN + "/player --render out.wav";

TEST_F(RunEndings, MusicThatNeverPlaysOrStopsEndsTheRunWithItsCause) {
  check({
      {"a paused music mode from SS.CFG", config("DEFAULT MUSIC MODE = 2\n"), INTRO, 1,
       {"music mode 2", "SS.CFG", "pauses the music", "incomplete"},
       [](const fs::path& d) { return status_says(d / "out/status.txt", "incomplete: "); }},
      {"both modes off", config("DEFAULT MUSIC MODE = 3\n"), INTRO, 1, {"music mode 3"}, nullptr},
      {"the card on a line the program does not listen on", nullptr, INTRO + " --card-irq 9", 1,
       {"the sound stopped at order 0", "card on IRQ 9", "listens on 5", "its default"}, nullptr},
      {"the same on the first controller", nullptr, INTRO + " --card-irq 7", 1, {"card on IRQ 7"}, nullptr},
      {"SS.CFG moves the program's line", config("SOUNDCARD IRQ NUMBER = 07\n"), INTRO, 1,
       {"card on IRQ 5", "listens on 7", "set by", "SS.CFG"}, nullptr},
      {"the card on another DMA channel", nullptr, INTRO + " --card-dma 3", 1,
       {"the music never started", "DMA channel 3", "channel 1"}, nullptr},
      {"player: the card on another DMA channel", nullptr, PLAYER + " --card-dma 3 " + MODULE, 1,
       {"DMA channel 3", "channel 1"}, nullptr},
      {"player: SS.CFG moves the program's channel", config("SOUNDCARD DMA NUMBER = 0\n"), PLAYER + " " + MODULE, 1,
       {"DMA channel 1", "feeds channel 0", "SS.CFG"}, nullptr},
      {"player: the card's interrupt elsewhere", nullptr, PLAYER + " --card-irq 7 " + MODULE, 1,
       {"the sound stopped", "card on IRQ 7"}, [](const fs::path& d) { return fs::exists(d / "out.wav"); }},
      {"player: a paused music mode", config("DEFAULT MUSIC MODE = 2\n"), PLAYER + " " + MODULE, 1,
       {"pauses the music"}, nullptr},
      {"player: the whole song plays", nullptr, PLAYER + " --seconds 5 " + MODULE, 0, {},
       [](const fs::path& d) { return fs::file_size(d / "out.wav") > 44 + 5 * 22000; }},
  });
}

TEST_F(RunEndings, MessagesNameWhatTheMachineSaw) {
  auto module = [](std::function<void(const fs::path&)> make) { return make; };
  check({
      {"the module is a directory", module([](const fs::path& d) { fs::create_directory(d / "KALVOR.MOD"); }), INTRO, 1,
       {"KALVOR.MOD: a directory"}, nullptr},
      {"the module is a FIFO", module([](const fs::path& d) { mkfifo((d / "KALVOR.MOD").c_str(), 0644); }), INTRO, 1,
       {"a FIFO"}, nullptr},
      {"the module ends inside its header",
       module([](const fs::path& d) { write_file(d / "KALVOR.MOD", slurp(MODULE).substr(0, 600)); }), INTRO, 1,
       {"ends after 600 bytes, inside a module's 1084-byte header"}, nullptr},
      {"the module ends inside its patterns",
       module([](const fs::path& d) { write_file(d / "KALVOR.MOD", slurp(MODULE).substr(0, 3000)); }), INTRO, 1,
       {"ends after 3000 bytes, inside the patterns"}, nullptr},
      {"the module is not one", module([](const fs::path& d) { write_file(d / "KALVOR.MOD", std::string(4000, 'x')); }),
       INTRO, 1, {"signature at byte 1080 is \"xxxx\""}, nullptr},
      {"the card is elsewhere than the program looks", nullptr, INTRO + " --card-port 240", 1,
       {"no card answered at 220h", "its default", "the machine's card is at 240h"}, nullptr},
      {"SS.CFG points the program elsewhere", config("SOUNDCARD BASE PORT = 260\n"), PLAYER + " " + MODULE, 1,
       {"no card answered at 260h", "set by", "SS.CFG", "card is at 220h"}, nullptr},
      {"no card", nullptr, INTRO + " --card none", 1, {"no sound card (--card none)"}, nullptr},
      {"player: a truncated module", module([](const fs::path& d) { write_file(d / "T.MOD", slurp(MODULE).substr(0, 600)); }),
       PLAYER + " T.MOD", 1, {"T.MOD ends after 600 bytes"}, nullptr},
      {"player: a directory", module([](const fs::path& d) { fs::create_directory(d / "D.MOD"); }), PLAYER + " D.MOD", 1,
       {"D.MOD: a directory"}, nullptr},
      {"player: a FIFO", module([](const fs::path& d) { mkfifo((d / "F.MOD").c_str(), 0644); }), PLAYER + " F.MOD", 1,
       {"F.MOD: a FIFO"}, nullptr},
      {"player: a device", nullptr, PLAYER + " /dev/zero", 1, {"/dev/zero: a character device"}, nullptr},
      {"player: no such file", nullptr, PLAYER + " NONE.MOD", 1, {"NONE.MOD was not found"}, nullptr},
      {"player: a name longer than DOS allows", nullptr, PLAYER + " " + std::string(140, 'x') + ".MOD", 1,
       {"longer than DOS allows (128)"}, nullptr},
      {"player: a module too big for memory", module([](const fs::path& d) { write_file(d / "BIG.MOD", module_too_big_for_memory()); }),
       PLAYER + " BIG.MOD", 1, {"needs a block of 606 KiB", "KiB free"}, nullptr},
      {"player: the WAV cannot be made", nullptr, BIN + "/player --render no/such/dir/out.wav " + MODULE, 1,
       {"cannot write no/such/dir/out.wav: No such file or directory"}, nullptr},
  });
}

TEST_F(RunEndings, AnUnreadableModuleSaysSo) {
  // Root reads every file: the run is made as nobody, in a directory nobody may write.
  const bool root = geteuid() == 0;
  if (root && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "root, and no setpriv to drop it";
  const std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  check({{"the module cannot be read",
          [](const fs::path& d) {
            fs::permissions(d, fs::perms::all);
            write_file(d / "KALVOR.MOD", slurp(MODULE));
            fs::permissions(d / "KALVOR.MOD", fs::perms::none);
          },
          as_user + INTRO, 1, {"cannot read", "KALVOR.MOD: Permission denied"}, nullptr}});
}

}  // namespace
