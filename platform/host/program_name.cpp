#include "platform/host/program_name.h"

namespace platform::host {

namespace {
std::string& stored_name() {
  static std::string name = "kalvor";  // until a binary names itself (tests, benchmarks)
  return name;
}
}  // namespace

void set_program_name(std::string name) { stored_name() = std::move(name); }

const std::string& program_name() { return stored_name(); }

}  // namespace platform::host
