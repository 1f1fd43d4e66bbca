// What the player's host shows about a run of the sound system's own player: read from the
// machine (the sound system's state in its data, the voices' sample bytes in emulated memory)
// and from the module file's header, and laid out as the lines of the status display or as one
// plain line for a log.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "apps/song_length.h"
#include "sound/state.h"

namespace apps {

struct ModuleHeader {
  std::string title;      // the header's first 20 bytes, printable ones only
  std::string signature;  // bytes 1080-1083: "M.K.", "FLT4", "8CHN", "FLT8"
};
ModuleHeader read_module_header(const std::string& path);

struct StatusView {
  std::string file;
  int file_number = 1, file_count = 1;
  ModuleHeader header;
  int channels = 4;
  int samples_used = 0;  // slots with sample data
  int order = 0, orders = 0, row = 0;  // the row playing
  double elapsed = 0;
  std::optional<SongLength> length;
  int master_volume = 255;
  int music_mode = 0;
  std::array<double, sound::MAX_CHANNELS> levels{};  // 0-1
  bool stereo = false;
  unsigned rate = 0;
  std::string note;  // what just happened ("song ended", "order 5")
  bool help = false;
};

// The figures the sound system holds (channels, samples, orders, volume, mode, card), and how loud
// each channel's voice is now: the peak of the sample bytes it is about to play, at its output
// volume and the music gain (0 for a silent voice and while the music does not play).
void read_sound_state(const sound::SoundState& s, StatusView& view);

std::string mode_name(int music_mode);

std::vector<std::string> status_lines(const StatusView& view);
std::string plain_status(const StatusView& view);

// The host's keys, as the status display's help names them.
extern const std::vector<std::string> HOST_KEY_HELP;

}  // namespace apps
