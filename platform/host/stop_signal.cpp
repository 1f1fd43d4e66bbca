#include "platform/host/stop_signal.h"

#include <csignal>

namespace platform::host {

namespace {

volatile std::sig_atomic_t requested = 0;
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void on_stop_signal(int signal_number) {
  requested = 1;
  std::signal(signal_number, SIG_DFL);  // the next one ends the process
}

}  // namespace

void install_stop_signals() {
  for (int s : STOP_SIGNALS) {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // interrupted system calls (the display's socket) carry on
    sigaction(s, &action, nullptr);
  }
}

bool stop_requested() { return requested != 0; }

}  // namespace platform::host
