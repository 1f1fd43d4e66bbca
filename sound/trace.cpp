/*
 * Plays a module on the virtual machine and hands the sound state to a visitor after each tick, up
 * to a limit. trace_module gives play_module two hooks, one that installs the tick observer and
 * one that decides whether to go on, and both share the tick count by reference. run_trace is a
 * visitor that writes text lines, and the overloads taking a config only build the machine first.
 */
#include "sound/trace.h"

#include <algorithm>

#include "sound/sequencer.h"

namespace sound {

namespace {

int traced_channels(const SoundState& s) { return std::min<int>(s.channel_count, MAX_CHANNELS); }

}  // namespace

PlayResult trace_module(const platform::MachineConfig& config, const std::string& dos_name,
                        std::optional<uint32_t> ticks, const TickVisitor& visit) {
  platform::Machine machine(config);
  return trace_module(machine, dos_name, ticks, visit);
}

PlayResult trace_module(platform::Machine& machine, const std::string& dos_name, std::optional<uint32_t> ticks,
                        const TickVisitor& visit) {
  const uint32_t limit = ticks.value_or(TRACE_DEFAULT_TICKS);
  uint32_t count = 0;
  const auto watch_ticks = [&] {
    set_tick_observer([&] {
      // Ticks past the limit are counted but not visited, since more of them may run before step
      // next looks at the count.
      if (++count <= limit) visit(count, state());
    });
  };
  const auto step = [&] {
    if (count < limit && state().play_state != SONG_ENDED) {
      platform::idle();
      return true;
    }
    set_tick_observer({});  // the trace ends here, not with whatever STOP may still run
    return false;
  };
  const PlayResult result = play_module(machine, dos_name, PlayHooks<decltype(step)>{watch_ticks, step});
  // Covers a play that ended without step removing the observer, which refers to locals of this
  // function and must not outlive them.
  set_tick_observer({});
  return result;
}

PlayResult run_trace(const platform::MachineConfig& config, const std::string& dos_name,
                     std::optional<uint32_t> ticks, std::FILE* out, bool* cut) {
  platform::Machine machine(config);
  return run_trace(machine, dos_name, ticks, out, cut);
}

PlayResult run_trace(platform::Machine& machine, const std::string& dos_name, std::optional<uint32_t> ticks,
                     std::FILE* out, bool* cut) {
  bool header_written = false;
  uint32_t last_tick = 0;
  bool ended = false;
  const PlayResult result = trace_module(machine, dos_name, ticks, [&](uint32_t tick, const SoundState& s) {
    // The header waits for the first tick, when the channel count is that of the playing module; a
    // play without ticks writes nothing.
    if (!header_written) {
      write_trace_header(out, traced_channels(s));
      header_written = true;
    }
    write_trace_line(out, tick, s);
    last_tick = tick;
    ended = s.play_state == SONG_ENDED;
  });
  std::fflush(out);
  // A limit given by the caller never counts as a cut, nor does a song that ends exactly on tick
  // 30720.
  if (cut) *cut = !ticks && !ended && last_tick == TRACE_DEFAULT_TICKS;
  return result;
}

void write_trace_header(std::FILE* out, int channels) {
  std::fputs("tick\torder\trow\tspeed\ttick_divisor", out);
  for (int c = 0; c < channels; ++c) std::fprintf(out, "\tperiod%d\tvolume%d\tsample%d\tstep%d", c, c, c, c);
  std::fputc('\n', out);
}

void write_trace_line(std::FILE* out, uint32_t tick, const SoundState& s) {
  std::fprintf(out, "%u\t%u\t%u\t%u\t%u", tick, s.order, s.row, s.speed, s.tick_divisor);
  for (int c = 0; c < traced_channels(s); ++c) {
    const ChannelState& ch = s.channels[c];
    std::fprintf(out, "\t%u\t%u\t%u\t%u", ch.period, ch.output_volume, ch.sample_number, ch.step);
  }
  std::fputc('\n', out);
}

}  // namespace sound
