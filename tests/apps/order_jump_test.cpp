// A host's order jump lands at a row boundary, through the sound system's own position entry.
#include "apps/order_jump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "apps/song_watch.h"
#include "fixtures/scratch_dir.h"
#include "sound/program.h"
#include "sound/sequencer.h"
#include "tools/modfile/modfile.h"

namespace {

namespace fs = std::filesystem;

struct RowRead {
  uint32_t tick;
  int order, row;
};

// Plays a four-order song offline and asks for order 2 once `ask_at_tick` ticks have run; gives
// every row read.
std::vector<RowRead> play_with_jump(const fs::path& dir, uint32_t ask_at_tick, int pattern_delay_row) {
  modfile::Module m;
  m.orders = {0, 1, 0, 1};
  m.patterns.resize(2);
  if (pattern_delay_row >= 0) m.patterns[0].rows[pattern_delay_row][0] = {0, 0, 0xE, 0xE3};
  test_fixtures::write_module(dir / "SONG.MOD", m);

  platform::MachineConfig config;
  config.current_directory = dir.string();
  platform::Machine machine(config);
  apps::SongWatch watch;
  apps::OrderJump jump;
  std::vector<RowRead> reads;
  uint32_t ticks = 0;
  bool asked = false;
  sound::PlayHooks hooks;
  hooks.loaded = [&] {
    sound::set_tick_observer([&] {
      ++ticks;
      watch.tick(sound::state());
      if (watch.row_read()) reads.push_back({ticks, watch.read_order(), watch.read_row()});
    });
  };
  hooks.step = [&] {
    platform::idle();
    if (!asked && ticks >= ask_at_tick) {
      jump.request(2);
      asked = true;
    }
    if (const auto order = jump.apply()) watch.jumped(static_cast<uint8_t>(*order), 0);
    return ticks < 400;
  };
  EXPECT_EQ(sound::play_module(machine, "SONG.MOD", hooks), sound::PlayResult::Played);
  sound::set_tick_observer({});
  return reads;
}

class OrderJumpRun : public ::testing::Test {
 protected:
  test_fixtures::ScratchDir scratch{"order_jump"};
  const fs::path& dir = scratch.path();
};

// The first row of order 2 and the row read before it.
std::pair<RowRead, RowRead> landing(const std::vector<RowRead>& reads) {
  for (size_t i = 1; i < reads.size(); ++i) {
    if (reads[i].order == 2) return {reads[i - 1], reads[i]};
  }
  return {};
}

TEST_F(OrderJumpRun, TheRowPlayingEndsAndOrderTwoStartsAtItsFirstRow) {
  // Rows are read at ticks 6, 12, 18, ...: ask in the middle of row 8 (read at tick 54).
  const auto [before, first] = landing(play_with_jump(dir, 57, -1));
  EXPECT_EQ(before.order, 0);
  EXPECT_EQ(before.row, 8);
  EXPECT_EQ(first.row, 0);
  EXPECT_EQ(first.tick - before.tick, 6u) << "row 8 keeps all six of its ticks";
}

TEST_F(OrderJumpRun, DuringAPatternDelayTheJumpWaitsForTheDelayToEnd) {
  // Row 8 holds for three more row periods: asked in its second, the jump comes after its fourth.
  const auto [before, first] = landing(play_with_jump(dir, 66, 8));
  EXPECT_EQ(before.order, 0);
  EXPECT_EQ(before.row, 8);
  EXPECT_EQ(first.row, 0);
  EXPECT_EQ(first.tick - before.tick, 24u);
}

}  // namespace
