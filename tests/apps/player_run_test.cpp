// The player binary as a user runs it: in a pseudo-terminal with keys typed one after the other,
// and with standard input and output as pipes. Real time, with SDL's silent audio driver.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/scratch_dir.h"
#include "tools/modfile/modfile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The full path, because the child changes its directory before it starts the player.
const std::string PLAYER = std::string(KALVOR_BIN_DIR) + "/player";

// Songs small enough to play through in a test. Speed 1 makes a pattern last 1.25 s.
struct Song {
  std::vector<uint8_t> orders;
  // The order to go on from after the last one: with 0, LOOP.MOD comes back to its start, while
  // SHORT.MOD, left at 127, ends.
  uint8_t restart = 127;
  bool fast = false;
};

void write_song(const fs::path& path, const Song& song) {
  modfile::Module m;
  m.title = "test song";
  m.orders = song.orders;
  m.restart = song.restart;
  m.samples[0].data.assign(512, 0);
  // A square wave of 32 samples a period. The 512 bytes hold exactly 16 periods, so the loop joins
  // without a step and a note keeps sounding until the next one.
  for (size_t i = 0; i < 512; ++i) m.samples[0].data[i] = static_cast<int8_t>(i % 32 < 16 ? 90 : -90);
  m.samples[0].loop_length = 512;
  m.patterns.resize(2);
  for (auto& pattern : m.patterns) {
    for (int r = 0; r < 64; r += 8) pattern.rows[r][0] = {1, modfile::period_of(12), 0, 0};
    // Effect F with 1 sets the speed to one tick a row. It sits in the second channel, since the
    // first has a note in row 0, and in both patterns, so any order list plays fast.
    if (song.fast) pattern.rows[0][1] = {0, 0, 0xF, 1};
  }
  test_fixtures::write_module(path, m);
}

class PlayerRun : public ::testing::Test {
 protected:
  test_fixtures::ScratchDir scratch{"player_run"};
  // Refers into `scratch`, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  const fs::path& dir = scratch.path();
  void SetUp() override {
    // At the normal speed three patterns last about 22 seconds, longer than the key tests need, so
    // there the song does not end by itself. SHORT.MOD and LOOP.MOD take 1.25 seconds a pass.
    write_song(dir / "LONG.MOD", {{0, 1, 0}});
    write_song(dir / "OTHER.MOD", {{1, 0}});
    write_song(dir / "SHORT.MOD", {{0}, 127, true});
    write_song(dir / "LOOP.MOD", {{0}, 0, true});
    std::ofstream(dir / "BAD.MOD") << "not a module";
  }
  std::string at(const char* name) const { return (dir / name).string(); }
};

// To be called in a forked child only: it replaces the process, and the audio driver set here
// never reaches the test's own environment. If execv fails, _exit leaves without running the exit
// handlers or flushing the buffers copied from the test program.
[[noreturn]] void exec_player(const std::vector<std::string>& args) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::vector<char*> argv = {const_cast<char*>(PLAYER.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(PLAYER.c_str(), argv.data());
  _exit(127);
}

// Everything readable on `fd` within `wait`.
std::string drain(int fd, std::chrono::milliseconds wait) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + wait;
  char buffer[4096];
  for (;;) {
    // Each poll gets only the time still left, so a player that writes without pause cannot
    // stretch the wait. Less than a whole millisecond counts as none.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // The far side has closed: a pipe reads as 0 bytes then, a pseudo-terminal's master as an
    // error on Linux. Both end the reading early, and what came before is kept.
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// Makes terminal output fit for a failure message: raw escape sequences and carriage returns would
// move the cursor of whoever reads the test log.
std::string visible(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\x1b') text += "<ESC>";
    else if (c != '\r') text += c;
  }
  return text;
}

// The status display as last drawn: each redraw starts by moving the cursor up to the block.
std::string last_frame(const std::string& out) {
  const size_t at = out.rfind("\r\x1b[");
  // Output without any redraw comes back whole, so the first display can be searched in the same
  // way.
  return at == std::string::npos ? out : out.substr(at);
}

// Waits for the player's end, reading what it writes meanwhile (a full pipe or terminal would hold
// it up) into `out` from each of `fds`.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit, int* signal_number = nullptr,
                             std::vector<std::pair<int, std::string*>> outputs = {}) {
  // Three results are possible: the exit code, -1 with the signal's number stored when a signal
  // ended the player, or nothing when the limit passed. In each of them the process has been
  // collected, so its pid must not be used again.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the player still runs, which leaves the loop free to
    // go on reading its output.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFSIGNALED(status) && signal_number) *signal_number = WTERMSIG(status);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    for (auto& [fd, out] : outputs) *out += drain(fd, 5ms);
    std::this_thread::sleep_for(5ms);
  }
  // A player that overstays is killed and then waited for, so that it neither goes on playing into
  // the next test nor stays behind as a zombie.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

struct Terminal {
  int master = -1;
  pid_t pid = -1;
  std::string screen;  // all output so far
  struct termios cooked {};

  explicit Terminal(const std::vector<std::string>& args, const fs::path& cwd) {
    struct winsize size = {30, 100, 0, 0};
    // The child gets the other end as its standard streams and as its controlling terminal. The
    // latter is what turns a typed Ctrl+C byte into SIGINT.
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(127);
      exec_player(args);
    }
    tcgetattr(master, &cooked);  // the pseudo-terminal's modes before the player takes it
  }
  ~Terminal() {
    // Only a test that left early gets here with a live player: exit_code() sets the pid to -1
    // once it has collected the process.
    if (pid > 0 && kill(pid, 0) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
  // ASSERT_EQ returns from this function only. A failed write marks the test as failed, but the
  // test itself runs on.
  void type(const std::string& keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  const std::string& read_for(std::chrono::milliseconds wait) {
    screen += drain(master, wait);
    return screen;
  }
  std::optional<int> exit_code(std::chrono::milliseconds limit, int* signal_number = nullptr) {
    read_for(100ms);
    const auto code = wait_exit(pid, limit, signal_number, {{master, &screen}});
    // The player may write its last lines, such as the one showing the cursor, between the final
    // read of the loop and its end; they are still waiting in the terminal.
    screen += drain(master, 50ms);
    pid = -1;
    return code;
  }
  // Can be asked after the player has ended, because the master stays open until the destructor.
  // It compares only line input, echo, flow control and the turning of CR into LF.
  bool modes_restored() const {
    struct termios now {};
    tcgetattr(master, &now);
    return (now.c_lflag & (ICANON | ECHO)) == (cooked.c_lflag & (ICANON | ECHO)) &&
           (now.c_iflag & (IXON | ICRNL)) == (cooked.c_iflag & (IXON | ICRNL));
  }
};

TEST_F(PlayerRun, KeysInATerminalAndWhatTheStatusShowsAfterEach) {
  Terminal t({"LONG.MOD"}, dir);
  struct Step {
    const char* keys;
    std::vector<const char*> shown;
  };
  // The steps build on each other, so their order matters. The volume wraps from 255 to 0 and
  // back, and 0 goes round four states. Order 1 begins after 64 rows of 117 ms, or 7.5 seconds,
  // hence 0:07. The second left arrow finds the song already at order 0.
  const Step steps[] = {
      {"", {"LONG.MOD  \"test song\"", "M.K.  4 channels  1 samples", "card: mono 22222 Hz",
            "/ 0:22", "volume 255", "music and effects", "program keys:", "host keys: q n p"}},
      {"+", {"volume   0"}},
      {"-", {"volume 255"}},
      {"0", {"effects off"}},
      {"0", {"music paused"}},
      {"0", {"music paused, effects off"}},
      {"0", {"music and effects"}},
      {"\x1b[C", {"order 1 from the next row (host jump)", "0:07 / 0:22"}},
      {"\x1b[D", {"order 0 from the next row (host jump)"}},
      {"\x1b[D", {"already at the first order"}},
      {"h", {"host keys (the player around the program):", "n / p      next / previous file"}},
      {"?", {"program keys:"}},
  };
  EXPECT_NE(t.read_for(1500ms).find("+/- VOLUME\r\r\n1   PLAY SAMPLE"), std::string::npos) << "the program's own help";
  EXPECT_EQ(t.screen.find("FX ERROR"), std::string::npos) << "the effect sample is found beside the player";
  for (const Step& step : steps) {
    t.type(step.keys);
    // Only the newest redraw is searched, so a text left from an earlier step cannot pass for the
    // answer to this key.
    const std::string frame = last_frame(t.read_for(400ms));
    for (const char* text : step.shown) EXPECT_NE(frame.find(text), std::string::npos) << "after \"" << visible(step.keys) << "\": " << text << "\n" << visible(frame);
  }
  EXPECT_EQ(last_frame(t.screen).find("host keys (the player"), std::string::npos) << "? hides the help again";
  t.type("q");
  EXPECT_EQ(t.exit_code(3s), 0);
  EXPECT_TRUE(t.modes_restored());
  EXPECT_NE(t.screen.rfind("\x1b[?25h"), std::string::npos) << "the cursor is shown again";
}

TEST_F(PlayerRun, EveryWayOutEndsAndGivesTheTerminalBack) {
  struct Way {
    const char* what;
    std::string keys;
    std::optional<int> exit_code;
    int signal_number;
  };
  // Esc also begins the arrow keys' sequences, so Esc followed by + must still be taken as Esc.
  // Ctrl+C expects -1 because the player is to die of the signal itself, with the terminal's modes
  // put back first.
  const Way ways[] = {
      {"q", "q", 0, 0},
      {"Esc", "\x1b", 0, 0},
      {"Esc with another key straight after it", "\x1b+", 0, 0},
      {"Ctrl+C", "\x03", -1, SIGINT},
  };
  for (const Way& way : ways) {
    Terminal t({"LONG.MOD"}, dir);
    t.read_for(1200ms);
    t.type(way.keys);
    int signal_number = 0;
    EXPECT_EQ(t.exit_code(3s, &signal_number), way.exit_code) << way.what;
    EXPECT_EQ(signal_number, way.signal_number) << way.what;
    EXPECT_TRUE(t.modes_restored()) << way.what;
  }
}

TEST_F(PlayerRun, FilesPlayInTurnAndASongsEndMovesOn) {
  Terminal t({"SHORT.MOD", "BAD.MOD", "LOOP.MOD"}, dir);
  const auto code = t.exit_code(10s);
  // The file that does not load is passed over and the next one plays, but the run as a whole
  // still reports it with 1.
  EXPECT_EQ(code, 1) << "a file did not load";
  const std::string& s = t.screen;
  const size_t first = s.find("SHORT.MOD  \"test song\"    file 1 of 3");
  const size_t ended = s.find("song ended: next file");
  const size_t bad = s.find("BAD.MOD ends after 12 bytes");
  const size_t third = s.find("LOOP.MOD  \"test song\"    file 3 of 3");
  const size_t came_back = s.find("song came back to a row already played");
  ASSERT_NE(first, std::string::npos) << s;
  EXPECT_LT(first, ended);
  EXPECT_LT(ended, bad);
  EXPECT_LT(bad, third);
  EXPECT_LT(third, came_back);
  EXPECT_TRUE(t.modes_restored());
}

TEST_F(PlayerRun, NextAndPreviousFileAndStayAfterTheEnd) {
  Terminal t({"--stay", "SHORT.MOD", "OTHER.MOD"}, dir);
  t.read_for(2500ms);  // past SHORT.MOD's end: --stay keeps it
  EXPECT_NE(last_frame(t.screen).find("file 1 of 2"), std::string::npos);
  EXPECT_EQ(t.screen.find("next file"), std::string::npos);
  t.type("n");
  EXPECT_NE(last_frame(t.read_for(1500ms)).find("OTHER.MOD  \"test song\"    file 2 of 2"), std::string::npos);
  t.type("p");
  EXPECT_NE(last_frame(t.read_for(1500ms)).find("SHORT.MOD  \"test song\"    file 1 of 2"), std::string::npos);
  t.type("q");
  EXPECT_EQ(t.exit_code(3s), 0);
}

// Standard input and output as pipes: keys as written, one plain status line per file.
struct Piped {
  std::optional<int> exit_code;
  std::string out, err;
};

Piped run_piped(const std::vector<std::string>& args, const fs::path& cwd, const std::vector<std::string>& keys,
                bool close_input, std::chrono::milliseconds limit) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child keeps only the copies on 0, 1 and 2. If its own copy of in[1] stayed open, its
    // input could never come to an end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    exec_player(args);
  }
  // The ends that belong to the child are closed here too; while this process held a writing end,
  // reading would not show that the player is gone.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Piped result;
  for (const std::string& k : keys) {
    // The pause before each key lets the player start, and then lets it act on one key before the
    // next arrives.
    result.out += drain(out[0], 600ms);
    if (write(in[1], k.data(), k.size()) != static_cast<ssize_t>(k.size())) break;
  }
  // Closed before the wait, the end of input can end the run. Left open until after it, only the
  // song itself can.
  if (close_input) close(in[1]);
  result.exit_code = wait_exit(pid, limit, nullptr, {{out[0], &result.out}, {err[0], &result.err}});
  if (!close_input) close(in[1]);
  result.out += drain(out[0], 100ms);
  result.err += drain(err[0], 100ms);
  close(out[0]);
  close(err[0]);
  return result;
}

TEST_F(PlayerRun, ThroughPipesItEndsWhenInputEndsOrTheSongDoes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> keys;
    bool close_input;
    std::vector<const char*> said;
  };
  const Case cases[] = {
      {"keys then the end of input", {"LONG.MOD"}, {"+", "0"}, true,
       {"LONG.MOD: M.K., 4 channels, 1 samples; played 0:", "volume 0, effects off", "end of input"}},
      {"the song ends while the pipe stays open", {"SHORT.MOD"}, {}, false, {"of 0:01", "song ended"}},
      {"a looping song comes back", {"LOOP.MOD"}, {}, false, {"of 0:01 (loops)", "came back"}},
  };
  for (const Case& c : cases) {
    const Piped run = run_piped(c.args, dir, c.keys, c.close_input, 5s);
    EXPECT_EQ(run.exit_code, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out.find("\x1b["), std::string::npos) << c.what << ": no terminal drawing in a pipe";
    for (const char* text : c.said) EXPECT_NE(run.out.find(text), std::string::npos) << c.what << ": " << text << "\n" << run.out;
  }
  // /dev/null: no key can ever come.
  const pid_t pid = fork();
  // Reading /dev/null gives the end of input at once. The five seconds allowed below are far less
  // than LONG.MOD lasts, so a player that waited for the song's end would fail.
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (chdir(dir.c_str()) != 0) _exit(127);
    exec_player({"LONG.MOD"});
  }
  EXPECT_EQ(wait_exit(pid, 5s), 0) << "a run from /dev/null ends";
}

// --- offline ---------------------------------------------------------------------------------

double wav_seconds(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char header[44];
  if (!in.read(header, sizeof header)) return -1;
  auto u32 = [&](int at) {
    // Each byte goes through uint8_t first, because a plain char may be signed and would spread
    // its sign over the higher bytes. CE 56 00 00 gives 0x56CE, or 22222.
    return static_cast<uint32_t>(static_cast<uint8_t>(header[at]) | static_cast<uint8_t>(header[at + 1]) << 8 |
                                 static_cast<uint8_t>(header[at + 2]) << 16 | static_cast<uint8_t>(header[at + 3]) << 24);
  };
  return static_cast<double>(u32(40)) / u32(28);  // data bytes / byte rate
}

// For runs that need no keys: input is closed from the start. A player killed by a signal or at
// the one-minute limit gives -1, which no test expects.
int run_quiet(const std::vector<std::string>& args, const fs::path& cwd, std::string* err = nullptr) {
  const Piped run = run_piped(args, cwd, {}, true, 60s);
  if (err) *err = run.err;
  return run.exit_code.value_or(-1);
}

TEST_F(PlayerRun, RenderStopsALoopingSongWhereItComesBack) {
  // A tick lasts 20/1024 of a second, so a pass takes 1.25 s. With the fade of two seconds, one
  // pass comes to 3.25 s and three to 5.75 s; a length given with --seconds gets no fade on top.
  const double pass = 64 * 20.0 / 1024;  // 64 rows of one tick
  struct Case {
    std::vector<std::string> args;
    double seconds;  // about
  };
  const Case cases[] = {
      {{"--render", "short.wav", "SHORT.MOD"}, pass},
      {{"--render", "loop.wav", "LOOP.MOD"}, pass + 2.0},  // + the rest of the row and the fade
      {{"--render", "loop3.wav", "--loops", "3", "LOOP.MOD"}, 3 * pass + 2.0},
      {{"--render", "cut.wav", "--seconds", "4", "LOOP.MOD"}, 4.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_quiet(c.args, dir), 0);
    // The output's name must stay the second argument in each row, since it is read back from
    // there.
    EXPECT_NEAR(wav_seconds(dir / c.args[1]), c.seconds, 0.15) << c.args[1];
  }
}

// The data chunk's bytes, as long as the header says (without the pad byte of an odd size).
std::vector<uint8_t> wav_data(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() < 44) return {};
  const uint32_t size = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | static_cast<uint32_t>(bytes[43]) << 24;
  // A header that claims more than the file holds is cut to the bytes present.
  return {bytes.begin() + 44, bytes.begin() + 44 + std::min<std::ptrdiff_t>(size, bytes.size() - 44)};
}

// The looping song's render is the same music as a render of fixed length up to the fade, then
// falls linearly to silence over the last two seconds: each byte's distance from 80h scaled by
// the share of the fade still to come, rounded to the nearest (halves up).
TEST_F(PlayerRun, RenderFadesTheMusicItWouldHavePlayed) {
  // Both patterns in the orders, so that the file's sample follows them and the song is a tone.
  write_song(dir / "TONE.MOD", {{0, 1}, 0, true});
  ASSERT_EQ(run_quiet({"--render", "faded.wav", "TONE.MOD"}, dir), 0);
  // Six seconds are enough to cover the faded file, which has two fast patterns of 1.25 s, the
  // rest of a row and the fade.
  ASSERT_EQ(run_quiet({"--render", "whole.wav", "--seconds", "6", "TONE.MOD"}, dir), 0);
  const std::vector<uint8_t> faded = wav_data(dir / "faded.wav");
  const std::vector<uint8_t> whole = wav_data(dir / "whole.wav");
  const auto fade_bytes = static_cast<size_t>(2.0 * 22222);  // mono at the player's rate
  ASSERT_GT(faded.size(), fade_bytes);
  ASSERT_GT(whole.size(), faded.size());
  const size_t start = faded.size() - fade_bytes;
  EXPECT_TRUE(std::equal(faded.begin(), faded.begin() + static_cast<std::ptrdiff_t>(start), whole.begin()));
  size_t differing = 0, heard = 0;
  for (size_t i = start; i < faded.size(); ++i) {
    heard += whole[i] != 0x80;
    // The gain falls from 1 at the first byte of the fade to 1/44444 at the last. Halfway it is
    // 0.5, where a byte of C0h, 64 above the middle, becomes A0h, 32 above it.
    const double gain = 1.0 - static_cast<double>(i - start) / static_cast<double>(fade_bytes);
    const auto expected = static_cast<uint8_t>(std::lround(0x80 + (whole[i] - 0x80) * gain));
    // Every wrong byte is counted, but only the first five are printed.
    if (faded[i] != expected && differing++ < 5) ADD_FAILURE() << "byte " << i - start << " of the fade";
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(heard, fade_bytes / 2) << "the fade has music to scale";
}

TEST_F(PlayerRun, RenderProgressEndsOnTheWholeLength) {
  Terminal t({"--render", "long.wav", "LONG.MOD"}, dir);
  EXPECT_EQ(t.exit_code(20s), 0);
  // LONG.MOD plays 192 rows of 117 ms: 22.5 s with the ring's last lead after its end.
  const size_t last = t.screen.rfind("render [");
  ASSERT_NE(last, std::string::npos) << visible(t.screen);
  // The 61 characters are the whole line: 8 for "render [", 30 for the bar and 23 for the rest.
  // The last occurrence is the one to take, because earlier states of the line are still in
  // `screen`.
  EXPECT_EQ(t.screen.substr(last, 61), "render [" + std::string(30, '#') + "] 100%  22.5 s of audio") << visible(t.screen);
}

TEST_F(PlayerRun, RenderOfSeveralFilesWritesOneWavEach) {
  fs::create_directories(dir / "out");
  EXPECT_EQ(run_quiet({"--render", "out", "SHORT.MOD", "LOOP.MOD"}, dir), 0);
  EXPECT_GT(wav_seconds(dir / "out" / "SHORT.wav"), 1.0);
  EXPECT_GT(wav_seconds(dir / "out" / "LOOP.wav"), 1.0);
  // The braces stand for the song's name without its extension. A file that does not load leaves
  // no output behind and does not keep the one after it from being rendered.
  EXPECT_EQ(run_quiet({"--render", "take-{}.wav", "SHORT.MOD", "BAD.MOD", "LOOP.MOD"}, dir), 1) << "one did not load";
  EXPECT_TRUE(fs::exists(dir / "take-SHORT.wav"));
  EXPECT_TRUE(fs::exists(dir / "take-LOOP.wav"));
  EXPECT_FALSE(fs::exists(dir / "take-BAD.wav"));
}

TEST_F(PlayerRun, UsageErrors) {
  // Two songs cannot share one.wav, nor can two files named SHORT.MOD both become out/SHORT.wav.
  // The sub directory is never made, so that clash has to be noticed before any file is opened: 2
  // is expected, not the 1 of a failed load.
  const std::vector<std::vector<std::string>> cases = {
      {"--render", "", "SHORT.MOD"},
      {"--render", "one.wav", "SHORT.MOD", "LOOP.MOD"},
      {"--render", "out/", "SHORT.MOD", "sub/SHORT.MOD"},
      {"--trace", "SHORT.MOD", "LOOP.MOD"},
      {"--loops", "0", "SHORT.MOD"},
  };
  for (const auto& args : cases) {
    std::string err;
    EXPECT_EQ(run_quiet(args, dir, &err), 2) << args[1];
    EXPECT_NE(err.find("usage: player"), std::string::npos) << args[1];
  }
}

TEST_F(PlayerRun, TraceSaysWhenItStopsAtItsLimit) {
  std::string err;
  EXPECT_EQ(run_quiet({"--trace", "LOOP.MOD"}, dir, &err), 0);
  // At 20/1024 s a tick, 30720 ticks are ten minutes, which a song that never ends is sure to
  // reach. SHORT.MOD is over after its 64 rows of one tick, so it has nothing to report.
  EXPECT_NE(err.find("stopped at its limit of 30720 ticks"), std::string::npos) << err;
  EXPECT_EQ(run_quiet({"--trace", "SHORT.MOD"}, dir, &err), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(run_quiet({"--trace", "--ticks", "40", "LOOP.MOD"}, dir, &err), 0);
  EXPECT_EQ(err, "") << "a limit asked for is no surprise";
}

}  // namespace
