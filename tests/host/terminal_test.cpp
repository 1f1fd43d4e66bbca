#include "platform/host/terminal.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using platform::host::RawTerminal;

// Standard input replaced by a pseudo-terminal for the test's lifetime.
struct PseudoTerminal {
  int master = -1, slave = -1, saved_stdin = -1;
  PseudoTerminal() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    saved_stdin = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
  }
  ~PseudoTerminal() {
    if (saved_stdin >= 0) {
      dup2(saved_stdin, STDIN_FILENO);
      close(saved_stdin);
    }
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  void type(const std::string& bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  tcflag_t local_modes() const {
    struct termios t {};
    tcgetattr(slave, &t);
    return t.c_lflag;
  }
};

TEST(RawTerminal, KeysArriveOneByOneAsPcKeysAndTheModeComesBack) {
  PseudoTerminal pty;
  ASSERT_GE(pty.master, 0);
  const tcflag_t cooked = pty.local_modes();
  ASSERT_TRUE(cooked & ICANON);
  std::vector<uint16_t> keys;
  {
    RawTerminal terminal;
    ASSERT_TRUE(terminal.active());
    EXPECT_FALSE(pty.local_modes() & (ICANON | ECHO));
    uint16_t key;
    EXPECT_FALSE(terminal.read_key(key));  // nothing typed: no wait, no key
    // '+', a cursor key (dropped whole), '1', Enter, Esc on its own.
    pty.type("+\x1b[A1\n");
    usleep(20000);
    while (terminal.read_key(key)) keys.push_back(key);
    pty.type("\x1b");
    usleep(20000);
    while (terminal.read_key(key)) keys.push_back(key);
  }
  const std::vector<uint16_t> expected = {0x0D2B, 0x0231, 0x1C0D, 0x011B};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(pty.local_modes(), cooked);
}

TEST(RawTerminal, DoesNothingWithoutATerminal) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int saved = dup(STDIN_FILENO);
  dup2(pipe_fds[0], STDIN_FILENO);
  {
    RawTerminal terminal;
    uint16_t key;
    EXPECT_FALSE(terminal.active());
    EXPECT_FALSE(terminal.read_key(key));
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

}  // namespace
