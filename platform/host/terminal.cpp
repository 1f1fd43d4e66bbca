#include "platform/host/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace platform::host {

namespace {

// What the terminal was before raw mode. Plain globals: the signal handler and atexit read them.
struct termios saved_mode;
struct termios raw_mode;
volatile std::sig_atomic_t mode_saved = 0;
// SIGABRT too: an uncaught exception ends in abort, past every destructor and atexit hook.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGABRT};

volatile std::sig_atomic_t cursor_hidden = 0;
constexpr char SHOW_CURSOR[] = "\x1b[?25h";
constexpr char HIDE_CURSOR[] = "\x1b[?25l";

// write(2) rather than stdio: this runs in signal handlers too. Nothing to do when it fails.
template <size_t N>
void send(const char (&text)[N]) {
  if (write(STDOUT_FILENO, text, N - 1) < 0) return;
}

void show_cursor() {
  if (!cursor_hidden) return;
  cursor_hidden = 0;
  send(SHOW_CURSOR);
}

void restore_mode() {
  show_cursor();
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

void catch_ending_signals() {
  for (int s : ENDING_SIGNALS) {
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, nullptr);
  }
}

// Ctrl+Z: the shell gets its terminal back as it was (cursor included); `fg` gives the player raw
// mode (and its hidden cursor) again.
void suspend(int) {
  if (mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  if (cursor_hidden) send(SHOW_CURSOR);
  std::signal(SIGTSTP, SIG_DFL);
  std::raise(SIGTSTP);
}

void resume(int) {
  std::signal(SIGTSTP, suspend);
  if (mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  if (cursor_hidden) send(HIDE_CURSOR);
}

// An Esc is the start of a cursor key's sequence only when the rest follows within this: a
// terminal writes a whole sequence at once.
constexpr auto SEQUENCE_PAUSE = std::chrono::milliseconds(25);

}  // namespace

RawTerminal::RawTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
  mode_saved = 1;
  static bool exit_hook_installed = false;
  if (!exit_hook_installed) {
    std::atexit(restore_mode);
    exit_hook_installed = true;
  }
  catch_ending_signals();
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

void set_cursor_hidden(bool hidden) {
  if (hidden) {
    cursor_hidden = 1;
    if (!mode_saved) catch_ending_signals();  // raw mode has not caught them already
    static bool exit_hook_installed = false;
    if (!exit_hook_installed) {
      std::atexit(show_cursor);
      exit_hook_installed = true;
    }
  } else {
    show_cursor();
  }
}

KeyInput::KeyInput() : raw_(std::make_unique<RawTerminal>()) {}

void KeyInput::read_waiting_bytes() {
  uint8_t bytes[64];
  std::vector<TerminalKey> keys;
  while (!ended_) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    if (p.revents & POLLNVAL) {  // no standard input at all
      ended_ = true;
      break;
    }
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0 && terminal() && !(p.revents & POLLHUP)) break;  // raw mode: nothing after all
    if (got <= 0) {  // the end of a pipe or file, or a terminal gone away
      ended_ = true;
      break;
    }
    for (ssize_t i = 0; i < got; ++i) decoder_.push(bytes[i], keys);
    last_byte_ = std::chrono::steady_clock::now();
  }
  if (decoder_.holding() && (ended_ || std::chrono::steady_clock::now() - last_byte_ >= SEQUENCE_PAUSE)) {
    decoder_.flush(keys);
  }
  ready_.insert(ready_.end(), keys.begin(), keys.end());
}

bool KeyInput::next(TerminalKey& key) {
  if (ready_.empty()) read_waiting_bytes();
  if (ready_.empty()) return false;
  key = ready_.front();
  ready_.pop_front();
  return true;
}

}  // namespace platform::host
