/*
 * Builds the list in search order, leaving out the executable's directory when its /proc link
 * cannot be read.
 */
#include "apps/data_directories.h"

#include <filesystem>

namespace apps {

std::vector<std::string> player_data_directories() {
  namespace fs = std::filesystem;
  std::vector<std::string> directories = {fs::current_path().string()};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) directories.push_back(exe.parent_path().string());
  directories.emplace_back(KALVOR_DATA_DIR);
  return directories;
}

}  // namespace apps
