/*
 * Simulates up to a minute of machine time, one retrace at a time, and checks when the watchdog
 * gives up on the music and what reason and position it reports. Each run scripts two signals as
 * functions of time: the music position, read through a probe, and whether the card played, passed
 * on by a call before each expiry check. A last test checks that stopping the watchdog ends the
 * watch.
 */
#include "platform/host/music_watchdog.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;
using namespace platform::host;

constexpr Time RETRACE = PS_PER_SECOND / 70;

// A run seen at each retrace: where the music stands at time t, and whether the card played.
struct WatchedRun {
  const char* what;
  // When false, no probe is installed, so the position function may be null and the reported
  // position is not compared.
  bool probed;
  // When false, a position that holds still is no stall, as in a paused player; a silent card
  // still is.
  bool position_rule;
  std::function<MusicPosition(double)> position;
  std::function<bool(double)> card_plays;
  double fires_at;  // seconds; < 0: never within a minute
  MusicStall stall;
  MusicPosition reported;
};

// A new row every 1/8 s and a new first number every 8 s: at 10 s this gives {1, 16}, since 80 %
// 64 = 16.
MusicPosition row_at(double t) { return {static_cast<int>(t / 8), static_cast<int>(t * 8) % 64}; }

TEST(MusicWatchdog, EndsARunWhoseMusicOrCardStandsStillForFiveSeconds) {
  const WatchedRun runs[] = {
      {"music plays", true, true, row_at, [](double) { return true; }, -1, MusicStall::None, {}},
      {"nothing ever moves", true, true, [](double) { return MusicPosition{0, 0}; }, [](double) { return false; }, 5,
       MusicStall::NeverStarted, {0, 0}},
      {"the card plays silence, the position holds (paused)", true, true, [](double) { return MusicPosition{0, 0}; },
       [](double) { return true; }, 5, MusicStall::NeverStarted, {0, 0}},
      {"the position stops at 10 s", true, true, [](double t) { return row_at(t < 10 ? t : 10); },
       [](double) { return true; }, 15, MusicStall::PositionStill, row_at(10)},
      {"the card stops at 3 s, the position goes on", true, true, row_at, [](double t) { return t < 3; }, 8,
       MusicStall::CardSilent, row_at(3 - 1.0 / 70)},
      {"no probe, the card plays", false, true, nullptr, [](double) { return true; }, -1, MusicStall::None, {}},
      {"no probe, the card never plays", false, true, nullptr, [](double) { return false; }, 5,
       MusicStall::NeverStarted, {}},
      {"a paused player: the position holds, the card plays", true, false, [](double t) { return row_at(t < 2 ? t : 2); },
       [](double) { return true; }, -1, MusicStall::None, {}},
      {"a player whose card stops at 3 s", true, false, row_at, [](double t) { return t < 3; }, 8,
       MusicStall::CardSilent, row_at(3 - 1.0 / 70)},
  };
  for (const WatchedRun& run : runs) {
    MusicWatchdog dog;
    double now_seconds = 0;
    // The probe reads now_seconds by reference, so the loop must update it before asking the
    // watchdog anything. For a card that stops at 3 s the expected report is row 23, the last one
    // heard, although the position has moved on by the time the watchdog fires at 8 s.
    if (run.probed) dog.set_probe([&] { return run.position(now_seconds); }, run.position_rule);
    double fired_at = -1;
    for (Time now = 0; now <= 60 * PS_PER_SECOND; now += RETRACE) {
      now_seconds = static_cast<double>(now) / PS_PER_SECOND;
      if (run.card_plays(now_seconds)) dog.heard();
      if (dog.expired(now)) {
        fired_at = now_seconds;
        break;
      }
    }
    if (run.fires_at < 0) {
      EXPECT_EQ(fired_at, -1) << run.what;
      continue;
    }
    // The tolerance is about two retraces (2/70 s = 0.029 s), as expiry can be noticed only at a
    // retrace.
    EXPECT_NEAR(fired_at, run.fires_at, 0.03) << run.what;
    EXPECT_EQ(dog.stall(), run.stall) << run.what;
    if (run.probed) {
      EXPECT_EQ(dog.last_position(), run.reported) << run.what;
    }
  }
}

TEST(MusicWatchdog, WatchesNothingOnceTheProgramHasEnded) {
  MusicWatchdog dog;
  dog.set_probe([] { return MusicPosition{21, 58}; });
  EXPECT_FALSE(dog.expired(0));
  // The position never moves and the card is never heard, so only this call keeps the check a
  // minute later from firing.
  dog.stop();
  EXPECT_FALSE(dog.expired(60 * PS_PER_SECOND));
  EXPECT_FALSE(dog.fired());
}

}  // namespace
