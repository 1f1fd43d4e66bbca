/*
 * Checks how KeyInput turns the bytes on standard input into PC key codes, for a terminal, a pipe
 * and an input that is empty from the start. Each test puts its own descriptor in place of
 * standard input before it constructs a KeyInput, and puts the saved one back after that object is
 * gone. Keys are collected by polling, since next() returns without waiting when nothing has come.
 */
#include "platform/host/terminal.h"
#include "platform/host/pc_keys.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using platform::host::KeyInput;

// Standard input replaced by a pseudo-terminal for the test's lifetime.
struct PseudoTerminal {
  // -1 marks a descriptor that was never opened; the destructor leaves those alone.
  int master = -1, slave = -1, saved_stdin = -1;
  PseudoTerminal() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    saved_stdin = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
  }
  ~PseudoTerminal() {
    // Standard input gets its old descriptor back before the slave is closed.
    if (saved_stdin >= 0) {
      dup2(saved_stdin, STDIN_FILENO);
      close(saved_stdin);
    }
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // What is written to the master side arrives at the slave as if typed.
  void type(const std::string& bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  tcflag_t local_modes() const {
    struct termios t {};
    tcgetattr(slave, &t);
    return t.c_lflag;
  }
};

// Every key `input` gives within `ms` milliseconds.
std::vector<uint16_t> keys_within(platform::host::KeyInput& input, int ms) {
  std::vector<uint16_t> keys;
  // The full time is waited even after keys have come, so a lone Esc has time to be told from the
  // start of a longer sequence.
  for (int waited = 0; waited < ms; waited += 5) {
    platform::host::TerminalKey key;
    while (input.next(key)) keys.push_back(platform::host::pc_key(key));
    usleep(5000);
  }
  return keys;
}

TEST(KeyInput, TerminalKeysArriveOneByOneAndTheModeComesBack) {
  PseudoTerminal pty;
  ASSERT_GE(pty.master, 0);
  const tcflag_t cooked = pty.local_modes();
  ASSERT_TRUE(cooked & ICANON);
  std::vector<uint16_t> keys;
  {
    // The inner scope ends the KeyInput before the terminal modes are compared with those saved at
    // the start.
    KeyInput input;
    ASSERT_TRUE(input.terminal());
    EXPECT_FALSE(pty.local_modes() & (ICANON | ECHO));
    platform::host::TerminalKey key;
    EXPECT_FALSE(input.next(key));  // nothing typed: no wait, no key
    // '+', a cursor key, '1', Enter, Esc with + straight after it, then Esc on its own.
    pty.type("+\x1b[C1\n\x1b+");
    keys = keys_within(input, 60);
    pty.type("\x1b");
    const auto late = keys_within(input, 60);
    keys.insert(keys.end(), late.begin(), late.end());
    EXPECT_FALSE(input.ended());
  }
  // The high byte is the scan code and the low byte the character: '+' is 0Dh and 2Bh. The cursor
  // key has no character, so its low byte is 0, and the newline typed for Enter comes out as 0Dh.
  const std::vector<uint16_t> expected = {0x0D2B, 0x4D00, 0x0231, 0x1C0D, 0x011B, 0x0D2B, 0x011B};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(pty.local_modes(), cooked);
}

TEST(KeyInput, APipeIsReadAsTypedKeysUntilItEnds) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int saved = dup(STDIN_FILENO);
  dup2(pipe_fds[0], STDIN_FILENO);
  {
    KeyInput input;
    EXPECT_FALSE(input.terminal());
    ASSERT_EQ(write(pipe_fds[1], "\x1b+q", 3), 3);
    EXPECT_EQ(keys_within(input, 20), (std::vector<uint16_t>{0x011B, 0x0D2B, 0x1071}));
    EXPECT_FALSE(input.ended()) << "the writer may still send keys";
    ASSERT_EQ(write(pipe_fds[1], "\x1b", 1), 1);
    // With the write end closed nothing can follow the Esc, so it need not be held back as a
    // possible sequence.
    close(pipe_fds[1]);
    EXPECT_EQ(keys_within(input, 20), (std::vector<uint16_t>{0x011B})) << "an Esc at the end is the Esc key";
    EXPECT_TRUE(input.ended());
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(pipe_fds[0]);
}

TEST(KeyInput, DevNullHasEndedAtOnce) {
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  const int saved = dup(STDIN_FILENO);
  dup2(null, STDIN_FILENO);
  {
    KeyInput input;
    platform::host::TerminalKey key;
    EXPECT_FALSE(input.next(key));
    EXPECT_TRUE(input.ended());
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(null);
}

}  // namespace
