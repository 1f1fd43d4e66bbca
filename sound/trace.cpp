#include "sound/program.h"
#include "sound/trace.h"

#include <algorithm>
#include <cstring>

#include "sound/entries.h"
#include "sound/sequencer.h"

namespace sound {

namespace {

// The tracer's program: the sound segment is its own, the file name after the sound data.
constexpr uint16_t NAME_OFFSET = 0x1000;
constexpr size_t LONGEST_NAME = 0x0FFF;

platform::Regs call_entry(uint8_t n, platform::Regs regs = {}) {
  platform::call_far(entry_address(state().segment, n), regs);
  return regs;
}

int traced_channels(const SoundState& s) { return std::min<int>(s.channel_count, MAX_CHANNELS); }

}  // namespace

bool trace_module(const platform::MachineConfig& config, const std::string& dos_name,
                  std::optional<uint32_t> ticks, const TickVisitor& visit, std::string& error) {
  if (dos_name.size() > LONGEST_NAME) {
    error = "file name too long";
    return false;
  }
  const uint32_t limit = ticks.value_or(TRACE_DEFAULT_TICKS);
  reset_state();
  platform::Machine machine(config);
  bool traced = false;
  machine.exec(program_image(), [&](platform::Regs& program) {
    start_program(program);

    call_entry(SND_INIT);
    std::memcpy(platform::mem(state().segment, NAME_OFFSET), dos_name.c_str(), dos_name.size() + 1);
    platform::Regs name;
    name.ds = state().segment;
    name.dx = NAME_OFFSET;
    if (call_entry(SND_LOAD_MODULE, name).carry) {
      error = "not a module that loads (4 or 8 channels, 31 samples)";
      return;
    }
    uint32_t count = 0;
    set_tick_observer([&] {
      if (++count <= limit) visit(count, state());
    });
    if (call_entry(SND_START).carry) {
      set_tick_observer({});
      error = "no sound card answered";
      call_entry(SND_RELEASE);
      return;
    }
    while (count < limit && state().play_state != SONG_ENDED) platform::idle();
    set_tick_observer({});
    call_entry(SND_STOP);
    call_entry(SND_RELEASE);
    traced = true;
  });
  return traced;
}

int run_trace(const platform::MachineConfig& config, const std::string& dos_name, std::optional<uint32_t> ticks,
              std::FILE* out) {
  bool header_written = false;
  std::string error;
  uint32_t last_tick = 0;
  bool ended = false;
  const bool traced = trace_module(config, dos_name, ticks, [&](uint32_t tick, const SoundState& s) {
    if (!header_written) {
      write_trace_header(out, traced_channels(s));
      header_written = true;
    }
    write_trace_line(out, tick, s);
    last_tick = tick;
    ended = s.play_state == SONG_ENDED;
  }, error);
  std::fflush(out);
  if (!traced) {
    std::fprintf(stderr, "player: %s: %s\n", dos_name.c_str(), error.c_str());
    return 1;
  }
  // A cut trace says so: the song had not ended (it loops, or is longer than the limit).
  if (!ticks && !ended && last_tick == TRACE_DEFAULT_TICKS) {
    std::fprintf(stderr, "player: %s: the trace stopped at its limit of %u ticks (ten minutes at the starting "
                 "tempo) before the song ended; --ticks N traces more\n", dos_name.c_str(), TRACE_DEFAULT_TICKS);
  }
  return 0;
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
