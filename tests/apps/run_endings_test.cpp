// How a run of the binaries ends: the exit code, the one line on stderr, and what is left on
// disk, for set-ups a new user might try. Each case runs a binary offline in a directory of its
// own holding a small fixture (a configuration file, a broken module).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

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

// BIN must stay above MODULE, INTRO and PLAYER: constants at this scope are initialised in the
// order they are written, and those three are built from it.
const std::string BIN = KALVOR_BIN_DIR;
const std::string MODULE = BIN + "/KALVOR.MOD";

// A file that cannot be opened reads as an empty string, with no exception, so a missing output
// file shows up as a failed content check.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are flushed
// before a command that reads the file is started.
void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A 4-channel module of one pattern whose 31 samples of 20,000 bytes each (their data not in
// the file, which the loader allows) need more memory than DOS has.
std::string module_too_big_for_memory() {
  // A header of 1084 bytes plus one pattern of 64 rows, 4 channels and 4 bytes a note, which is
  // 1024. The zero fill also leaves the order table pointing at pattern 0, the one pattern
  // present.
  std::string m(1084 + 1024, '\0');
  for (int k = 0; k < 31; ++k) {
    // Sample records follow the 20-byte title, 30 bytes apiece: the last one, k = 30, starts at
    // 920 and ends at 949, just before the song length at 950.
    const size_t record = 20 + 30 * static_cast<size_t>(k);
    // 10,000 words are 2710h, stored as 27h then 10h, and make 20,000 bytes. Over 31 samples that
    // is 620,000 bytes, about 605.5 KiB, which the memory case expects to see reported as 606 KiB.
    m[record + 22] = static_cast<char>(10000 >> 8);  // length in words, big-endian
    m[record + 23] = static_cast<char>(10000 & 0xFF);
    m[record + 25] = 64;
  }
  m[950] = 1;  // song length
  m.replace(1080, 4, "M.K.");
  return m;
}

// An exit code of -1 stands for a run that did not end by exiting, and matches no case's expected
// code.
struct Outcome {
  int exit_code = -1;
  std::string err;
};

// Runs `command` (a shell line) in `dir` with a clean environment.
Outcome run_in(const fs::path& dir, const std::string& command) {
  // The cd comes first so that the relative redirections and output names land in the case's
  // directory. The outer shell expands PATH before env clears the rest, so programs are still
  // found. Since env starts the command, it must begin with a program, not a shell builtin.
  // Reading /dev/null keeps a run from waiting on the terminal.
  const std::string line = "cd '" + dir.string() + "' && env -i PATH=\"$PATH\" " + command +
                           " >stdout.txt 2>stderr.txt </dev/null";
  const int status = std::system(line.c_str());
  // This is the shell's status: a binary killed by a signal appears as 128 plus the signal number
  // or as -1, and neither can pass for the 0, 1 or 2 the cases expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "stderr.txt")};
}

// The fixture runs before the command and on_disk after it, while the directory still exists. A
// null function skips its step, and an empty word list checks nothing in stderr.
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
      // The process id keeps test processes running side by side apart, and the counter separates
      // the cases within one test.
      const fs::path dir = fs::temp_directory_path() / ("run_endings_" + std::to_string(getpid()) + "_" + std::to_string(n_++));
      // Clears what an earlier process with the same id may have left, so that the case sees only
      // its own fixture.
      fs::remove_all(dir);
      fs::create_directories(dir);
      if (c.fixture) c.fixture(dir);
      const Outcome o = run_in(dir, c.command);
      // EXPECT rather than ASSERT, so that a failing case still has its directory removed and the
      // cases after it still run.
      EXPECT_EQ(o.exit_code, c.exit_code) << c.what << "\n" << o.err;
      for (const std::string& w : c.words) EXPECT_NE(o.err.find(w), std::string::npos) << c.what << ": no \"" << w << "\" in\n" << o.err;
      // One line: the reason, not a cascade (usage errors add the usage after it).
      if (c.exit_code == 1) {
        // Newline characters are counted, so a message without its final newline would count 0 and
        // fail as well.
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

// The text is captured by value because the returned function is stored in the table and called
// later, after the argument is gone.
auto config(const std::string& text) {
  return [text](const fs::path& dir) { write_file(dir / "SS.CFG", text); };
}

// Searching backwards from position 0 can match only at the very start, which makes this a prefix
// test. A missing file reads as empty and so fails it.
bool status_says(const fs::path& file, const std::string& start) { return slurp(file).rfind(start, 0) == 0; }

const std::string INTRO = BIN + "/intro --render out";
const std::string PLAYER = BIN + "/player --render out.wav";

// The --card options move the machine's card, while SS.CFG moves what the program expects. Most
// cases change one side alone, and the words checked name both: with --card-irq 9 the card is on 9
// and the program still listens on 5. The case that plays expects over 44 + 5 * 22000 = 110,044
// bytes, a header and five seconds of sound.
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

// The cut lengths choose the message: 600 bytes end inside the 1084-byte header, 3000 get past it
// but stop in the patterns, and 4000 bytes of x are long enough for the signature at 1080 to be
// read and refused. The intro cases rely on a KALVOR.MOD in the run's directory being the one it
// opens.
TEST_F(RunEndings, MessagesNameWhatTheMachineSaw) {
  // Returns its argument unchanged; it only turns the lambda into the function type the table
  // holds and marks the row as one that makes a module.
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

// A value that cannot work is refused before anything runs or is made.
TEST_F(RunEndings, UsageErrorsMakeNothing) {
  // The shell creates stdout.txt and stderr.txt before the binary starts, so these two are left
  // out of the count.
  auto nothing_made = [](const fs::path& d) {
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(d)) entries += e.path().filename() != "stdout.txt" && e.path().filename() != "stderr.txt";
    return entries == 0;
  };
  // The expected code here is 2, so check() does not hold stderr to one line.
  check({
      {"a forgotten --render value", nullptr, BIN + "/intro --render --headless", 2, {"\"--headless\" is an option"}, nothing_made},
      {"a video format the export does not make", nullptr, BIN + "/intro --render clip.avi", 2, {"not this format"}, nothing_made},
      {"a pace too slow for the cues", nullptr, BIN + "/intro --render out --fps 2", 2, {"--fps 2 is too slow"}, nothing_made},
      {"the card on the timer's line", nullptr, BIN + "/intro --render out --card-irq 0", 2, {"timer's line"}, nothing_made},
      {"player: the card on the cascade", nullptr, BIN + "/player --render out.wav --card-irq 2 " + MODULE, 2, {"cascade"}, nothing_made},
      {"player: a video name for a WAV", nullptr, BIN + "/player --render x.mp4 " + MODULE, 2, {"must end in .wav"}, nothing_made},
      {"player: an empty --render", nullptr, BIN + "/player --render '' " + MODULE, 2, {"--render needs a file or directory name"}, nothing_made},
  });
}

TEST_F(RunEndings, AnUnreadableModuleSaysSo) {
  // Root reads every file: the run is made as nobody, in a directory nobody may write.
  const bool root = geteuid() == 0;
  if (root && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "root, and no setpriv to drop it";
  // The prefix goes between env and the binary, so only the run drops its rights. The shell has
  // opened stderr.txt by then, still as the test's own user.
  const std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  check({{"the module cannot be read",
          [](const fs::path& d) {
            // Lets the other user create its output here, so that the module is the only thing
            // that can stop the run.
            fs::permissions(d, fs::perms::all);
            write_file(d / "KALVOR.MOD", slurp(MODULE));
            // Taken away only after the write, which needs them. With no mode bits even the file's
            // owner is refused, so the case also works when the tests do not run as root.
            fs::permissions(d / "KALVOR.MOD", fs::perms::none);
          },
          as_user + INTRO, 1, {"cannot read", "KALVOR.MOD: Permission denied"}, nullptr}});
}

// The bytes go through uint8_t because a plain char may be signed, and one of 80h or more would
// spread its sign over the higher bits. The top byte is widened before its shift, which could
// overflow an int. Bytes 10h 27h 0 0 give 10,000. The caller makes sure that at + 3 is inside the
// string.
uint32_t le32(const std::string& d, size_t at) {
  return static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8 | static_cast<uint8_t>(d[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24;
}

// A PNG ends with a 12-byte chunk of length, type and checksum, so the type IEND starts 8 bytes
// before the end, and a file cut short lacks it. The size test comes first because size() - 8
// would wrap on a tiny file.
bool whole_png(const fs::path& p) {
  const std::string d = slurp(p);
  return d.size() > 20 && d.compare(1, 3, "PNG") == 0 && d.compare(d.size() - 8, 4, "IEND") == 0;
}

// An export stopped from outside: `timeout` sends its signal to the process and then to its
// group, so two come at once; a kill gives no chance to finish at all. Either way the files
// left behind are readable and say what they are.
TEST(ExportsStoppedFromOutside, LeaveReadableFilesThatSayTheyAreIncomplete) {
  // A stop signal lets the program rewrite its status before it exits; a kill leaves the text
  // written while it was running. The -1 in the second row is not compared, as that row is checked
  // by its signal.
  const struct {
    const char* what;
    int signal;
    int count;
    int exit_signal;  // the signal the process died of, 0 when it exited
    int exit_code;
    std::string status;
  } cases[] = {
      {"two stop signals at once", SIGTERM, 2, 0, 130, "incomplete: interrupted"},
      {"killed", SIGKILL, 1, SIGKILL, -1, "in progress"},
  };
  for (const auto& c : cases) {
    const fs::path dir = fs::temp_directory_path() / ("exports_stopped_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string intro = BIN + "/intro", out = (dir / "out").string();
    // Started directly rather than through run_in, so that the signals reach the binary itself and
    // waitpid reports how it died, with no shell in between.
    const pid_t child = fork();
    if (child == 0) {
      const int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, STDERR_FILENO);
      execl(intro.c_str(), intro.c_str(), "--render", out.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves without running the test program's exit handlers
      // or flushing its copied buffers a second time.
      _exit(127);
    }
    // Must come before the kill below: a failed fork gives -1, and kill(-1, ...) signals every
    // process the user is allowed to signal.
    ASSERT_GT(child, 0);
    // Until the export is well under way: a few seconds of music and 300 frames whole on disk
    // (counted: the encoders finish frames out of order, so frame 300 can be there before 298).
    const auto frames_on_disk = [&] {
      // Until the frames directory exists the iterator reports an error here instead of throwing,
      // and the count is 0.
      std::error_code error;
      size_t n = 0;
      for (const auto& e : fs::directory_iterator(dir / "out/frames", error)) n += e.path().extension() == ".png";
      return n;
    };
    // Sleeps at most 2000 times 10 ms, 20 seconds in all. If the frames have not come by then the
    // test goes on, and the frame count at the end fails.
    for (int waited = 0; waited < 2000 && frames_on_disk() < 300; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < c.count; ++i) kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.exit_signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.exit_signal) << c.what;
    } else {
      // The exit status has a meaning only after a normal exit, so the test stops here otherwise.
      ASSERT_TRUE(WIFEXITED(status)) << c.what;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.what;
      const std::string err = slurp(dir / "stderr.txt");
      EXPECT_NE(err.find("interrupted; run ended; the export in"), std::string::npos) << err;
      EXPECT_NE(err.find("is incomplete"), std::string::npos) << err;
    }
    EXPECT_EQ(slurp(dir / "out/status.txt").rfind(c.status, 0), 0u) << c.what << ": " << slurp(dir / "out/status.txt");

    const std::string wav = slurp(dir / "out/audio.wav");
    ASSERT_GT(wav.size(), 44u) << c.what;
    // Offset 40 of a 44-byte WAV header holds the length of the sound data that follows.
    const uint32_t data = le32(wav, 40);
    EXPECT_GT(data, 22222u) << c.what;               // more than a second of sound
    EXPECT_LE(44 + data, wav.size()) << c.what;      // never more than the file holds
    // With a length of 40,000 in the header, the file may hold from 40,044 to 48,236 bytes.
    EXPECT_GE(44 + data + 8192, wav.size()) << c.what;  // and at most the last write behind

    const std::string markers = slurp(dir / "out/markers.tsv");
    EXPECT_EQ(markers.rfind("frame\ttime\tlabel\torder\trow\n", 0), 0u) << c.what;
    // The tabs on both sides keep a label such as scene 10 from matching.
    EXPECT_NE(markers.find("\tscene 1\t"), std::string::npos) << c.what << ": " << markers;
    size_t frames = 0;
    for (const auto& e : fs::directory_iterator(dir / "out/frames")) {
      if (e.path().extension() != ".png") continue;
      ++frames;
      EXPECT_TRUE(whole_png(e.path())) << c.what << ": " << e.path();
    }
    EXPECT_GE(frames, 300u) << c.what;
    // Both rows use the same directory name, so the first one's files must be gone before the
    // second counts its frames.
    fs::remove_all(dir);
  }
}

}  // namespace
