#include "platform/host/stop_signal.h"

#include <csignal>

namespace platform::host {

namespace {

volatile std::sig_atomic_t received = 0;
volatile std::sig_atomic_t fatal_count = 2;  // the signal that ends the process at once
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void on_stop_signal(int signal_number) {
  received = received + 1;
  if (received >= fatal_count) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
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

void protect_finishing() { fatal_count = 3; }

bool stop_requested() { return received != 0; }

}  // namespace platform::host
