// The two binaries as a user meets them: the machine options they share and the words they use
// when a module cannot be played.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/program.h"

namespace {

namespace fs = std::filesystem;

// Holds what one finished run left behind. Both streams are copied in here because the next run in
// the same directory overwrites the files they came from.
struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

// Wraps a word in single quotes so that the shell takes it literally. A quote inside the word
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'. An empty word
// becomes '' and so still counts as an argument.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a binary of the build with stdin from /dev/null (no terminal), in `directory`.
Outcome run(const std::string& binary, const std::vector<std::string>& args, const fs::path& directory) {
  // Relative names such as SONG.MOD and OUT.wav are looked up in the test's own directory, and the
  // && keeps the binary from running elsewhere when the cd fails.
  std::string command = "cd ";
  command += quoted(directory.string());
  command += " && ";
  command += quoted(std::string(KALVOR_BIN_DIR) + "/" + binary);
  for (const std::string& a : args) command += " " + quoted(a);
  const fs::path out = directory / "stdout.txt", err = directory / "stderr.txt";
  command += " </dev/null >" + quoted(out.string()) + " 2>" + quoted(err.string());
  const int status = std::system(command.c_str());
  Outcome r;
  // std::system returns a wait status, not an exit code, so it has to be unpacked; a shell that
  // did not exit normally counts as -1, which matches no code the tests expect.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_all(out);
  r.err = read_all(err);
  return r;
}

// The help lines that start with one of the machine options.
std::vector<std::string> machine_help_lines(const std::string& help) {
  std::vector<std::string> lines;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    for (const char* name : {"--card ", "--card-port ", "--card-irq ", "--card-dma ", "--no-ems "}) {
      // rfind with position 0 is a starts-with test. The space closing each name keeps "--card "
      // from also taking the --card-port line, so a line is collected once at the most.
      if (line.rfind(std::string("  ") + name, 0) == 0) lines.push_back(line);
    }
  }
  return lines;
}

// Everything after "intro: " or "player: " on the first line.
std::string first_message(const std::string& err, const std::string& program) {
  const std::string first = err.substr(0, err.find('\n'));
  EXPECT_EQ(first.rfind(program + ": ", 0), 0u) << first;
  // Drops the program's name, the colon and the space, seven characters for "intro". The min keeps
  // substr from throwing when the line is shorter, so an empty stderr fails the check above and
  // gives an empty message.
  return first.substr(std::min(first.size(), program.size() + 2));
}

class Binaries : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's directory.
  Binaries() : directory_(fs::temp_directory_path() / ("apps_binaries_" + std::to_string(::getpid()))) {
    fs::create_directories(directory_);
  }
  ~Binaries() override { fs::remove_all(directory_); }
  fs::path directory_;
};

TEST_F(Binaries, DescribeTheMachineOptionsAlike) {
  const Outcome intro = run("intro", {"--help"}, directory_);
  const Outcome player = run("player", {"--help"}, directory_);
  ASSERT_EQ(intro.exit_code, 0);
  ASSERT_EQ(player.exit_code, 0);
  const std::vector<std::string> lines = machine_help_lines(intro.out);
  // The count matters as much as the comparison below: two empty lists would be equal too.
  EXPECT_EQ(lines.size(), 5u) << intro.out;
  EXPECT_EQ(machine_help_lines(player.out), lines);
}

TEST_F(Binaries, RejectAMachineOptionInTheSameWords) {
  const std::vector<std::vector<std::string>> cases = {
      {"--card", "gus"},   {"--card-port", "3C0"}, {"--card-port", "0x"}, {"--card-irq", "16"},
      {"--card-dma", "4"}, {"--no-ems=1"},         {"--card-irq"},
  };
  for (const auto& args : cases) {
    const Outcome intro = run("intro", args, directory_);
    // The file comes first so that a closing "--card-irq" still lacks its value and cannot take
    // SONG.MOD for it. No such file is made: the options have to be refused, with 2, before a
    // missing file could give 1.
    std::vector<std::string> player_args = {"SONG.MOD"};
    player_args.insert(player_args.end(), args.begin(), args.end());
    const Outcome player = run("player", player_args, directory_);
    EXPECT_EQ(intro.exit_code, 2) << args.front();
    EXPECT_EQ(player.exit_code, 2) << args.front();
    const std::string said = first_message(intro.err, "intro");
    // An argument such as "--no-ems=1" is cut to "--no-ems"; without an equals sign, find gives
    // npos and the whole argument is kept.
    EXPECT_NE(said.find(args.front().substr(0, args.front().find('='))), std::string::npos) << said;
    EXPECT_EQ(first_message(player.err, "player"), said);
  }
}

// --trace, --render and interactive play (here without a terminal) refuse alike, before any
// output is made.
TEST_F(Binaries, PlayerRefusesAModuleInOneWordingInEveryMode) {
  // The temporary stream closes at the end of the statement, so all 19 bytes are in the file
  // before the player starts.
  std::ofstream(directory_ / "TEXT.MOD") << "not a module at all";
  const std::string too_long(sound::LONGEST_MODULE_NAME + 1, 'L');
  const struct {
    const char* name;
    std::string module;
    std::string reason;
  } cases[] = {
      {"a file that is no module", "TEXT.MOD", "TEXT.MOD ends after 19 bytes, inside a module's 1084-byte header"},
      {"no such file", "NONE.MOD", "NONE.MOD was not found (looked in "},
      {"a name longer than the player's room", too_long + ".MOD", "file name too long"},
  };
  const std::vector<std::vector<std::string>> modes = {{"--trace"}, {"--render", "OUT.wav"}, {}};
  for (const auto& c : cases) {
    std::string wording;
    for (const auto& mode : modes) {
      std::vector<std::string> args = mode;
      args.push_back(c.module);
      const Outcome r = run("player", args, directory_);
      EXPECT_EQ(r.exit_code, 1) << c.name << " " << (mode.empty() ? "interactive" : mode.front());
      EXPECT_TRUE(r.out.empty()) << c.name;
      EXPECT_FALSE(fs::exists(directory_ / "OUT.wav")) << c.name;
      const std::string said = first_message(r.err, "player");
      EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
      // The first mode sets the wording for the case, and the modes after it must repeat it
      // exactly.
      if (wording.empty()) wording = said;
      EXPECT_EQ(said, wording) << c.name;
    }
  }
}

}  // namespace
