#include "platform/environment.h"

#include <array>
#include <string_view>

namespace platform {

namespace {
constexpr std::array<std::string_view, 2> FIXED_STRINGS{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
constexpr std::array<std::string_view, 2> PASSED_VARIABLES{"ULTRASND", "BLASTER"};

// The host's "NAME=value" string for `name`, or nullptr (names compare exactly, as DOS stores
// them in upper case).
const char* host_string(const char* const* host_environment, std::string_view name) {
  for (const char* const* e = host_environment; e && *e; ++e) {
    const std::string_view entry(*e);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') return *e;
  }
  return nullptr;
}
}  // namespace

std::vector<std::string> program_environment(const char* const* host_environment) {
  std::vector<std::string> strings(FIXED_STRINGS.begin(), FIXED_STRINGS.end());
  for (std::string_view name : PASSED_VARIABLES) {
    if (const char* entry = host_string(host_environment, name)) strings.emplace_back(entry);
  }
  return strings;
}

}  // namespace platform
