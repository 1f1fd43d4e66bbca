// A long offline run of the sound system playing a module over and over, checked as it goes:
// the real-time clock's and the PIT's interrupts taken match machine time exactly, the mixer's
// lead over the card's read position never drops below one tick of output, every loop of the
// song passes the same positions in the same order, and the process's resident memory stays
// flat. Prints one "name value" line per figure and exits 1 when a check failed.
//
//   bench_soak MODULE [HOURS]     (machine time; default 10)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/pit.h"
#include "platform/rtc.h"
#include "platform/sound_card.h"
#include "sound/entries.h"
#include "sound/program.h"
#include "sound/state.h"

namespace {

namespace fs = std::filesystem;
using platform::Time;

constexpr uint64_t BIOS_DIVISOR = 65536;
constexpr Time REPORT_EVERY = 3600 * platform::PS_PER_SECOND;

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// PIT channel 0 interrupts at the BIOS rate by `now`, counted from power-on: the k-th comes
// at tick_time(k x 65536) of the input clock.
uint64_t bios_ticks_due(Time now) {
  uint64_t k = platform::ticks_within(now, platform::PIT_INPUT_HZ) / BIOS_DIVISOR;
  while (platform::tick_time((k + 1) * BIOS_DIVISOR, platform::PIT_INPUT_HZ) <= now) ++k;
  while (k > 0 && platform::tick_time(k * BIOS_DIVISOR, platform::PIT_INPUT_HZ) > now) --k;
  return k;
}

struct Figures {
  uint64_t rtc_interrupts = 0;  // counted by the chained handler
  uint64_t rtc_counted = 0;     // its value at the last sample
  uint64_t rtc_expected = 0;
  uint64_t rtc_mismatches = 0;
  uint64_t bios_mismatches = 0;
  uint64_t bios_ticks = 0;
  uint64_t samples = 0;
  uint64_t card_bytes = 0;
  uint32_t card_byte_rate = 0;
  int64_t lead_min = INT64_MAX;
  int64_t lead_max = INT64_MIN;
  uint16_t tick_bytes = 0;
  uint16_t lead_bytes = 0;
  uint64_t underruns = 0;
  uint64_t loops = 0;
  uint64_t loops_differing = 0;
  size_t positions_per_loop = 0;
  long rss_after_first_loop = -1;
  long rss_max = 0;
  long rss_end = 0;
  double host_seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MODULE [HOURS]\n", argv[0]);
    return 2;
  }
  const fs::path module = fs::absolute(argv[1]);
  const double hours = argc > 2 ? std::atof(argv[2]) : 10.0;
  const Time run_for = static_cast<Time>(hours * 3600.0) * platform::PS_PER_SECOND;

  platform::MachineConfig config;
  config.current_directory = module.parent_path().string();
  platform::Machine machine(config);
  Figures f;
  bool counting = false;
  const auto host_start = std::chrono::steady_clock::now();

  // Counting state, set up at the first step (playback has started: the sound system's handlers
  // are in place).
  uint32_t rtc_hz = 0;
  uint64_t rtc_before = 0;
  uint64_t played_at_start = 0, mixed = 0;
  uint16_t last_written = 0;
  std::vector<uint16_t> loop, first_repeat;
  uint16_t position = 0xFFFF;
  Time next_report = REPORT_EVERY, end = 0;
  const sound::SoundState& s = sound::state();

  const auto begin_counting = [&] {
    // A counter in front of the sound system's real-time clock handler, as a resident program
    // would chain it.
    const platform::FarPtr sound_handler = machine.vector(0x70);
    machine.set_vector(0x70, machine.register_routine([&f, sound_handler](platform::Regs& regs) {
      ++f.rtc_interrupts;
      platform::call_far(sound_handler, regs);
    }));
    rtc_hz = machine.rtc().periodic_hz();
    rtc_before = platform::ticks_within(machine.now(), rtc_hz);
    platform::SoundCard& card = *machine.card();
    played_at_start = card.bytes_played();
    mixed = last_written = static_cast<uint16_t>(s.write_pos - s.ring_offset);
    f.tick_bytes = s.tick_bytes;
    f.lead_bytes = s.lead_bytes;
    f.card_byte_rate = card.byte_rate();
    end = machine.now() + run_for;
    counting = true;
  };

  sound::PlayHooks hooks;
  hooks.loaded = [] {
    platform::Regs repeat;  // the song starts again from its first order, as the player's key 9 asks
    repeat.set_al(0);
    sound::snd_set_restart(repeat);
  };
  hooks.step = [&] {
    if (!counting) begin_counting();
    platform::idle();
    ++f.samples;
    f.rtc_expected = platform::ticks_within(machine.now(), rtc_hz) - rtc_before;
    f.rtc_counted = f.rtc_interrupts;
    if (f.rtc_counted != f.rtc_expected) ++f.rtc_mismatches;
    f.bios_ticks = platform::bios_timer_ticks(machine);
    if (f.bios_ticks != bios_ticks_due(machine.now())) ++f.bios_mismatches;

    if (s.play_state == sound::PLAYING) {
      // In bytes since the start, so that no wrap of the ring can hide the card passing the
      // mixer: what the mixer has written (its position's steps, a few hundred bytes between two
      // samples) against what the card has played.
      const uint16_t written = static_cast<uint16_t>(s.write_pos - s.ring_offset);
      mixed += static_cast<uint16_t>((written + s.ring_bytes - last_written) % s.ring_bytes);
      last_written = written;
      const uint64_t played = machine.card()->bytes_played() - played_at_start;
      const auto lead = static_cast<int64_t>(mixed) - static_cast<int64_t>(played);
      f.lead_min = std::min(f.lead_min, lead);
      f.lead_max = std::max(f.lead_max, lead);
      if (lead < s.tick_bytes) ++f.underruns;
      f.card_bytes = played;
    }

    const auto now_at = static_cast<uint16_t>(s.order << 8 | s.row);
    if (now_at != position) {
      if (position != 0xFFFF && (now_at >> 8) < (position >> 8)) {
        // The song went back to an earlier order: a loop has ended. Loops from the second on
        // are compared with the second (the first starts from the power-on channel state).
        ++f.loops;
        if (f.loops == 1) f.rss_after_first_loop = resident_kib();
        if (f.loops == 2) {
          first_repeat = loop;
          f.positions_per_loop = loop.size();
        } else if (f.loops > 2 && loop != first_repeat) {
          ++f.loops_differing;
        }
        loop.clear();
      }
      position = now_at;
      loop.push_back(position);
    }
    if (machine.now() >= next_report) {
      const long rss = resident_kib();
      f.rss_max = std::max(f.rss_max, rss);
      std::fprintf(stderr, "%5.1f h  loops %llu  rss %ld KiB\n", static_cast<double>(next_report) / 3.6e15,
                   static_cast<unsigned long long>(f.loops), rss);
      next_report += REPORT_EVERY;
    }
    return machine.now() < end;
  };
  const sound::PlayResult result = sound::play_module(machine, module.filename().string(), hooks);
  f.rss_end = resident_kib();
  f.rss_max = std::max(f.rss_max, f.rss_end);
  f.host_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - host_start).count();
  if (result != sound::PlayResult::Played) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::string(sound::play_failure_text(result)).c_str());
    return 1;
  }

  const bool rss_flat = f.rss_end - f.rss_after_first_loop <= 1024;
  const bool ok = f.rtc_mismatches == 0 && f.bios_mismatches == 0 && f.underruns == 0 && f.loops >= 2 &&
                  f.loops_differing == 0 && rss_flat;
  std::printf("machine_hours %.2f\n", hours);
  std::printf("host_seconds %.1f\n", f.host_seconds);
  std::printf("rtc_interrupts %llu\n", static_cast<unsigned long long>(f.rtc_counted));
  std::printf("rtc_expected %llu\n", static_cast<unsigned long long>(f.rtc_expected));
  std::printf("rtc_mismatched_samples %llu\n", static_cast<unsigned long long>(f.rtc_mismatches));
  std::printf("bios_ticks %llu\n", static_cast<unsigned long long>(f.bios_ticks));
  std::printf("bios_mismatched_samples %llu\n", static_cast<unsigned long long>(f.bios_mismatches));
  std::printf("samples %llu\n", static_cast<unsigned long long>(f.samples));
  std::printf("card_byte_rate %u\n", f.card_byte_rate);
  std::printf("card_bytes %llu\n", static_cast<unsigned long long>(f.card_bytes));
  std::printf("tick_bytes %u\n", f.tick_bytes);
  std::printf("lead_bytes %u\n", f.lead_bytes);
  std::printf("lead_min %lld\n", static_cast<long long>(f.lead_min));
  std::printf("lead_max %lld\n", static_cast<long long>(f.lead_max));
  std::printf("underrun_samples %llu\n", static_cast<unsigned long long>(f.underruns));
  std::printf("loops %llu\n", static_cast<unsigned long long>(f.loops));
  std::printf("positions_per_loop %zu\n", f.positions_per_loop);
  std::printf("loops_differing %llu\n", static_cast<unsigned long long>(f.loops_differing));
  std::printf("rss_after_first_loop_kib %ld\n", f.rss_after_first_loop);
  std::printf("rss_max_kib %ld\n", f.rss_max);
  std::printf("rss_end_kib %ld\n", f.rss_end);
  std::printf("result %s\n", ok ? "pass" : "FAIL");
  return ok ? 0 : 1;
}
