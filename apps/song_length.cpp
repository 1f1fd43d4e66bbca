/*
 * Measures a song by tracing the module offline and feeding each tick's state to a SongWatch. The
 * callback notes when each order is first read and the moment the song ends or returns; the times
 * become seconds from the first tick once the trace is over.
 */
#include "apps/song_length.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "apps/song_watch.h"
#include "sound/trace.h"

namespace apps {

sound::PlayResult scan_song_length(const platform::MachineConfig& config, const std::string& dos_name,
                                   SongLength& length) {
  SongWatch watch;
  std::optional<platform::Time> first_tick;
  std::optional<platform::Time> found;
  platform::Time last = 0;
  SongLength::How how = SongLength::How::Limit;
  // -1 marks an order not reached; zero would pass for a start at the first tick, and the callback
  // fills only negative entries.
  length.order_start.fill(-1);
  const sound::PlayResult result = sound::trace_module(config, dos_name, std::nullopt, [&](uint32_t, const sound::SoundState& s) {
    last = platform::machine().now();
    if (!first_tick) first_tick = last;
    // After the end or return is found, a further tick moves only the last time, so the result
    // stays put.
    if (found) return;
    watch.tick(s);
    double& start = length.order_start[watch.read_order()];
    if (watch.row_read() && start < 0) start = static_cast<double>(last - *first_tick) / platform::PS_PER_SECOND;
    if (watch.ended()) how = SongLength::How::Ends;
    else if (watch.returns() > 0) how = SongLength::How::Loops;
    else return;
    found = last;
  });
  if (result != sound::PlayResult::Played) return result;
  length.how = how;
  // Without an end or return the last tick counts; with no tick at all both times are equal and
  // the length is 0.
  const platform::Time end = found.value_or(last);
  length.seconds = static_cast<double>(end - first_tick.value_or(end)) / platform::PS_PER_SECOND;
  return result;
}

std::string minutes(double seconds) {
  // Fractions are cut, not rounded: 167.9 gives 2:47.
  const int whole = static_cast<int>(std::max(0.0, seconds));
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

std::string describe_length(const SongLength& length) {
  return minutes(length.seconds) + (length.how == SongLength::How::Loops   ? " (loops)"
                                    : length.how == SongLength::How::Limit ? "+"
                                                                           : "");
}

}  // namespace apps
