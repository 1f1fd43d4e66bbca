/*
 * Runs libxmp over one file and turns each frame into a TickRecord, converting its tempo and
 * periods to the units the sequencer's trace uses.
 */
#include "peer_xmp.h"

#include <xmp.h>

namespace conformance {

namespace {
constexpr int RATE = 22222;
constexpr uint8_t NO_INSTRUMENT = 255;
constexpr double PERIOD_SCALE = 4096.0;
}  // namespace

bool trace_with_xmp(const std::string& path, int channels, int ticks, Trace& trace) {
  xmp_context context = xmp_create_context();
  if (xmp_load_module(context, const_cast<char*>(path.c_str())) != 0) {
    xmp_free_context(context);
    return false;
  }
  xmp_start_player(context, RATE, 0);
  xmp_frame_info info{};
  for (int n = 0; n < ticks; ++n) {
    if (xmp_play_frame(context) != 0) break;
    xmp_get_frame_info(context, &info);
    // A count above zero means the song has started over, so this frame already repeats it and is
    // left out.
    if (info.loop_count > 0) break;
    TickRecord record;
    record.order = info.pos;
    record.row = info.row;
    record.speed = info.speed;
    // Whole-number division: 125 BPM gives 4500 / 225 = 20.
    record.tick_divisor = 4500 / (info.bpm + 100);
    for (int c = 0; c < channels; ++c) {
      const xmp_channel_info& ch = info.channel_info[c];
      const double period = ch.period / PERIOD_SCALE;
      // Period 428 gives 41236 / 428 = 96.3, cut to step 96. A period below 1 counts as silence,
      // which also avoids dividing by zero.
      record.channels[c].step = period < 1 ? 0 : static_cast<int>(STEP_DIVIDEND / period);
      record.channels[c].volume = ch.volume;
      record.channels[c].sample = ch.instrument == NO_INSTRUMENT ? -1 : ch.instrument;
    }
    trace.push_back(record);
  }
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return true;
}

}  // namespace conformance
