#include "platform/host/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/host/pc_keys.h"

namespace platform::host {

namespace {

// What the terminal was before raw mode. Plain globals: the signal handler and atexit read them.
struct termios saved_mode;
struct termios raw_mode;
volatile std::sig_atomic_t mode_saved = 0;
// SIGABRT too: an uncaught exception ends in abort, past every destructor and atexit hook.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGABRT};

void restore_mode() {
  if (mode_saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    mode_saved = 0;
  }
}

void restore_and_reraise(int signal_number) {
  restore_mode();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Ctrl+Z: the shell gets its terminal back as it was; `fg` gives the player raw mode again.
void suspend(int) {
  if (mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  std::signal(SIGTSTP, SIG_DFL);
  std::raise(SIGTSTP);
}

void resume(int) {
  std::signal(SIGTSTP, suspend);
  if (mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
}

bool byte_waiting(int timeout_ms) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

bool read_byte(uint8_t& byte) { return read(STDIN_FILENO, &byte, 1) == 1; }

}  // namespace

RawTerminal::RawTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
  mode_saved = 1;
  static bool exit_hook_installed = false;
  if (!exit_hook_installed) {
    std::atexit(restore_mode);
    exit_hook_installed = true;
  }
  for (int s : ENDING_SIGNALS) {
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, nullptr);
  }
  raw_mode = saved_mode;
  raw_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw_mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw_mode.c_cc[VMIN] = 0;
  raw_mode.c_cc[VTIME] = 0;
  std::signal(SIGTSTP, suspend);
  std::signal(SIGCONT, resume);
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) == 0;
}

RawTerminal::~RawTerminal() {
  if (!active_) return;
  restore_mode();
  for (int s : ENDING_SIGNALS) std::signal(s, SIG_DFL);
  std::signal(SIGTSTP, SIG_DFL);
  std::signal(SIGCONT, SIG_DFL);
}

bool RawTerminal::read_key(uint16_t& key) {
  if (!active_) return false;
  uint8_t byte;
  while (byte_waiting(0) && read_byte(byte)) {
    if (byte == 0x1B && byte_waiting(10)) {
      // A sequence: ESC [ or ESC O, parameters, then a final byte in 40h-7Eh.
      uint8_t next;
      if (!read_byte(next)) return false;
      if (next == '[' || next == 'O') {
        while (byte_waiting(10) && read_byte(next) && !(next >= 0x40 && next <= 0x7E)) {}
      }
      continue;
    }
    if (byte == 0x0A) byte = 0x0D;  // Enter
    if (byte == 0x7F) byte = 0x08;  // the terminal's Backspace
    key = pc_key(byte);
    return true;
  }
  return false;
}

}  // namespace platform::host
