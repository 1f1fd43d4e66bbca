// The song's whole length, from a fast offline run of the module through the same sound system
// on a machine built like the player's: to its end, or to where it comes back to a row it has
// already played (SongWatch), or to the trace's tick limit for a song that does neither.
#pragma once

#include <array>
#include <string>

#include "platform/machine.h"
#include "sound/program.h"

namespace apps {

struct SongLength {
  enum class How { Ends, Loops, Limit };
  How how = How::Limit;
  double seconds = 0;  // from the first tick to the end, the return, or the limit
  // When each order's first row was read, in seconds from the first tick (-1: not reached).
  std::array<double, 128> order_start{};
};

// Played with the length; anything else when the module cannot play, as the player would find.
sound::PlayResult scan_song_length(const platform::MachineConfig& config, const std::string& dos_name,
                                   SongLength& length);

// Whole minutes and seconds, "2:47" (0:00 below zero).
std::string minutes(double seconds);

// "2:47", or "2:47 (loops)", or "10:00+" for a song cut at the limit.
std::string describe_length(const SongLength& length);

}  // namespace apps
