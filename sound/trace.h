// Tracing the sequencer on the virtual PC: the module is played through the sound system's
// entries in offline time, and its state is looked at after every tick.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "sound/program.h"
#include "sound/state.h"

namespace sound {

// Without a limit a trace runs to the song's end, but no longer than ten minutes of the initial
// tempo (51.2 ticks a second): a song that loops for ever stops there.
constexpr uint32_t TRACE_DEFAULT_TICKS = 30720;

// Called after tick n (n = 1 for the first call of seq_tick, made by snd_start).
using TickVisitor = std::function<void(uint32_t tick, const SoundState& state)>;

// Runs `dos_name` (a file name as DOS sees it in config.current_directory) on a fresh machine
// until `ticks` ticks have run or the song has ended. Anything but Played when the name is
// refused, the module does not load or no card answers.
PlayResult trace_module(const platform::MachineConfig& config, const std::string& dos_name,
                        std::optional<uint32_t> ticks, const TickVisitor& visit);

// The same on a machine the caller built, which it may look at afterwards (what DOS saw).
PlayResult trace_module(platform::Machine& machine, const std::string& dos_name, std::optional<uint32_t> ticks,
                        const TickVisitor& visit);

// `player --trace`: one tab-separated line per tick after a header line. The binary says what
// went wrong when it was not Played (from the machine, when it built it). `cut`, when given,
// tells whether the trace stopped at the default limit before the song ended.
PlayResult run_trace(const platform::MachineConfig& config, const std::string& dos_name,
                     std::optional<uint32_t> ticks, std::FILE* out, bool* cut = nullptr);
PlayResult run_trace(platform::Machine& machine, const std::string& dos_name, std::optional<uint32_t> ticks,
                     std::FILE* out, bool* cut = nullptr);

// The columns: tick, order, row, speed, tick_divisor, then per channel period, output_volume,
// sample number (the last selected slot) and step.
void write_trace_header(std::FILE* out, int channels);
void write_trace_line(std::FILE* out, uint32_t tick, const SoundState& state);

}  // namespace sound
