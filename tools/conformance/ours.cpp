#include "ours.h"

#include <filesystem>

#include "sound/trace.h"

namespace conformance {

namespace {
// The first row is read at the sixth call of the sequencer; the calls before only count down.
constexpr uint32_t TICKS_BEFORE_FIRST_ROW = 5;
}

bool trace_with_ours(const std::string& path, int ticks, Trace& trace, int& channels, std::string& error) {
  const std::filesystem::path file(path);
  platform::MachineConfig config;
  config.current_directory = file.has_parent_path() ? file.parent_path().string() : ".";
  int order = 0, row = 0;                  // the row playing
  int pointer_order = 0, pointer_row = 0;  // MusicPosition before the tick
  int delay_before = 0;
  const sound::PlayResult result = sound::trace_module(
      config, file.filename().string(), static_cast<uint32_t>(ticks) + TICKS_BEFORE_FIRST_ROW,
      [&](uint32_t tick, const sound::SoundState& s) {
        channels = s.channel_count;
        // A row tick outside a pattern delay read the row that the position named before it.
        if (s.tick == 0 && delay_before == 0) {
          order = pointer_order;
          row = pointer_row;
        }
        pointer_order = s.order;
        pointer_row = s.row;
        delay_before = s.pattern_delay;
        if (tick <= TICKS_BEFORE_FIRST_ROW) return;
        TickRecord record;
        record.order = order;
        record.row = row;
        record.speed = s.speed;
        record.tick_divisor = s.tick_divisor;
        for (int c = 0; c < channels && c < 8; ++c) {
          const sound::ChannelState& ch = s.channels[c];
          record.channels[c].step = ch.step;
          record.channels[c].volume = ch.voice_data == 0 ? 0 : ch.output_volume;
          record.channels[c].sample = ch.sample_number - 1;
        }
        trace.push_back(record);
      });
  error = sound::play_failure_text(result);
  return result == sound::PlayResult::Played;
}

}  // namespace conformance
