#include "platform/host/music_watchdog.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::host;

TEST(MusicWatchdog, FiresAtFiveSecondsOfMachineTimeOnlyWithoutSound) {
  MusicWatchdog silent, heard;
  heard.heard();
  EXPECT_FALSE(silent.expired(MUSIC_START_LIMIT - 1));
  EXPECT_TRUE(silent.expired(MUSIC_START_LIMIT));
  EXPECT_TRUE(silent.fired());
  EXPECT_FALSE(heard.expired(100 * MUSIC_START_LIMIT));
}

}  // namespace
