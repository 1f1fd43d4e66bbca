/*
 * Gathers what a status display shows and lays it out as text. The module header comes from the
 * file, while counts, modes and channel levels come from the sound state, with sample bytes read
 * from the machine's memory. Both end up in one view, which is then formatted either as a block of
 * lines or as a single line.
 */
#include "apps/player_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/machine.h"

namespace apps {

namespace {

constexpr size_t TITLE_BYTES = 20;
// The title's 20 bytes, 31 sample headers of 30 bytes, two single bytes and a 128-byte order table
// come first: 20 + 930 + 2 + 128 = 1080.
constexpr std::streamoff SIGNATURE_OFFSET = 1080;
constexpr int BAR_WIDTH = 40;
// A voice's next bytes looked at for its level: about a tick's worth at a usual pitch.
constexpr uint32_t LEVEL_WINDOW = 256;

// Stops at the first zero byte and drops trailing spaces. Other unprintable bytes become question
// marks, so no control character reaches the terminal.
std::string printable(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == 0) break;
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string bar(double level) {
  // A level of 0.25 fills 10 of the 40 cells. Clamping keeps the bar's width fixed for levels
  // outside 0 to 1.
  const int filled = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * BAR_WIDTH));
  std::string text;
  for (int i = 0; i < BAR_WIDTH; ++i) text += i < filled ? "\u2588" : "\u00B7";
  return text;
}

std::string format_line(const StatusView& v) {
  std::string text = v.header.signature.empty() ? "?" : v.header.signature;
  text += "  " + std::to_string(v.channels) + " channels  " + std::to_string(v.samples_used) + " samples";
  text += "    card: " + std::string(v.stereo ? "stereo " : "mono ") + std::to_string(v.rate) + " Hz";
  return text;
}

std::string position_line(const StatusView& v) {
  char text[160];
  const std::string length = v.length ? describe_length(*v.length) : "?";
  std::snprintf(text, sizeof text, "order %3d/%d  row %2d/64    %s / %s    volume %3d    %s", v.order, v.orders,
                v.row, minutes(v.elapsed).c_str(), length.c_str(), v.master_volume, mode_name(v.music_mode).c_str());
  return text;
}

constexpr const char* KEY_LINE =
    "program keys: +/- volume  1 sample  9 repeat  0 mode  Esc quit    host keys: q n p \u2190 \u2192 h";

std::array<double, sound::MAX_CHANNELS> channel_levels(const sound::SoundState& s) {
  std::array<double, sound::MAX_CHANNELS> levels{};
  if (s.play_state != sound::PLAYING) return levels;
  // The count comes from the sound state, so it is capped at the size of the levels array.
  const int channels = std::min<int>(s.channel_count, sound::MAX_CHANNELS);
  for (int c = 0; c < channels; ++c) {
    const sound::ChannelState& ch = s.channels[c];
    if (ch.voice_data == 0 || ch.step == 0) continue;
    int peak = 0;
    // The window stops at the voice's end, so bytes beyond the sample are not measured.
    const uint32_t end = std::min<uint32_t>(ch.end, ch.position + LEVEL_WINDOW);
    for (uint32_t at = ch.position; at < end; ++at) {
      // Sample bytes are signed. The absolute value is taken as an int, so -128 gives 128 and a
      // full peak reaches exactly 1.0.
      peak = std::max(peak, std::abs(static_cast<int8_t>(platform::machine().read8(ch.voice_data + at))));
    }
    // Peak 64 at volume 32 and gain 255 gives 0.5 * 0.5 * 1 = 0.25. Dividing by 128.0 first keeps
    // the whole product in floating point.
    levels[c] = peak / 128.0 * ch.output_volume / 64.0 * s.music_gain / 255.0;
  }
  return levels;
}

}  // namespace

// A const object at namespace scope is local to its file by default; the extern declaration in the
// header is what lets others link to it.
const std::vector<std::string> HOST_KEY_HELP = {
    "host keys (the player around the program):",
    "  q          quit, as Esc",
    "  n / p      next / previous file",
    "  \u2192 / \u2190      next / previous order",
    "  h or ?     this help, on and off",
    "the program's keys (+ - 1 9 0 Esc) go to the sound system's own player unchanged",
};

// A file that cannot be opened or is under 20 bytes leaves both fields empty; one that ends before
// byte 1084 keeps its title but has no signature.
ModuleHeader read_module_header(const std::string& path) {
  ModuleHeader header;
  std::ifstream in(path, std::ios::binary);
  std::string title(TITLE_BYTES, '\0');
  if (!in.read(title.data(), static_cast<std::streamsize>(title.size()))) return header;
  header.title = printable(title);
  std::string signature(4, '\0');
  if (in.seekg(SIGNATURE_OFFSET) && in.read(signature.data(), 4)) header.signature = printable(signature);
  return header;
}

// Leaves the file, order, row, elapsed time, length and note untouched, so the caller must set
// those itself.
void read_sound_state(const sound::SoundState& s, StatusView& v) {
  v.channels = s.channel_count;
  v.samples_used = static_cast<int>(std::count_if(s.module.samples.begin(), s.module.samples.end(),
                                                  [](const sound::SampleInfo& i) { return i.length != 0; }));
  v.orders = s.song_length;
  v.master_volume = s.master_volume;
  v.music_mode = s.music_mode;
  v.stereo = s.stereo_output == 1;
  v.rate = s.mix_rate;
  v.levels = channel_levels(s);
}

std::string mode_name(int music_mode) {
  // Bit 0 turns effects off and bit 1 pauses the music; higher bits are ignored, so 6 reads as 2,
  // music paused.
  switch (music_mode & 3) {
    case 0: return "music and effects";
    case 1: return "effects off";
    case 2: return "music paused";
    default: return "music paused, effects off";
  }
}

std::vector<std::string> status_lines(const StatusView& v) {
  std::string first = v.file;
  if (!v.header.title.empty()) first += "  \"" + v.header.title + "\"";
  if (v.file_count > 1) first += "    file " + std::to_string(v.file_number) + " of " + std::to_string(v.file_count);
  std::vector<std::string> lines = {first, format_line(v), position_line(v)};
  for (int c = 0; c < std::min<int>(v.channels, sound::MAX_CHANNELS); ++c) {
    // Numbers below 10 get a leading space so that the bars line up.
    lines.push_back((c < 9 ? " " : "") + std::to_string(c + 1) + " " + bar(v.levels[c]));
  }
  lines.push_back(KEY_LINE);
  if (v.help) lines.insert(lines.end(), HOST_KEY_HELP.begin(), HOST_KEY_HELP.end());
  // Added even when empty, so a note coming or going does not change the number of lines.
  lines.push_back(v.note);
  return lines;
}

std::string plain_status(const StatusView& v) {
  std::string text = v.file + ": " + (v.header.signature.empty() ? "?" : v.header.signature) + ", " +
                     std::to_string(v.channels) + " channels, " + std::to_string(v.samples_used) + " samples; played " +
                     minutes(v.elapsed);
  if (v.length) text += " of " + describe_length(*v.length);
  text += ", order " + std::to_string(v.order) + "/" + std::to_string(v.orders) + " row " + std::to_string(v.row);
  text += "; volume " + std::to_string(v.master_volume) + ", " + mode_name(v.music_mode);
  text += "; card " + std::string(v.stereo ? "stereo " : "mono ") + std::to_string(v.rate) + " Hz";
  if (!v.note.empty()) text += "; " + v.note;
  return text;
}

}  // namespace apps
