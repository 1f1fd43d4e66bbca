/*
 * Checks the text that explains a run without music, first with the module missing, then with it
 * present, then with no sound card. One config and two scratch directories serve the three steps
 * in turn.
 */
#include "apps/silent_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace platform;
using namespace apps;
namespace fs = std::filesystem;

TEST(SilentRun, MessageSaysWhyTheMusicNeverStarted) {
  const fs::path here = fs::temp_directory_path() / "host_watchdog_here";
  const fs::path data = fs::temp_directory_path() / "host_watchdog_data";
  fs::remove_all(here);
  fs::remove_all(data);
  fs::create_directories(here);
  fs::create_directories(data);
  MachineConfig config;
  config.current_directory = here.string();
  // The current directory is listed again here, so the search list holds a duplicate that the
  // message must drop.
  config.data_directories = {data.string(), here.string()};

  const std::string missing = silent_run_message(config, "KALVOR.MOD");
  EXPECT_NE(missing.find("KALVOR.MOD was not found"), std::string::npos) << missing;
  EXPECT_NE(missing.find(here.string() + ", " + data.string() + ")"), std::string::npos) << missing;  // each place once

  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // next call looks for it.
  std::ofstream(data / "KALVOR.MOD") << "M.K.";
  const std::string found = silent_run_message(config, "KALVOR.MOD");
  EXPECT_NE(found.find((data / "KALVOR.MOD").string()), std::string::npos) << found;
  EXPECT_EQ(found.find("not found"), std::string::npos) << found;

  config.card = CardKind::None;
  EXPECT_NE(silent_run_message(config, "KALVOR.MOD").find("--card none"), std::string::npos);
  fs::remove_all(here);
  fs::remove_all(data);
}

}  // namespace
