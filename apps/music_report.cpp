/*
 * Works out after the fact why a run had no music and puts it in one sentence. The evidence is
 * DOS's record of file opens and refused allocations, the machine's configuration and the sound
 * system's state; the module file itself is read again from the host's disk for its signature.
 * music_stall_message picks the cause and hands over to module_load_failure or card_absent_reason
 * when the trouble lies before playback. The tests run from the earliest possible cause to the
 * latest, and the first that fits wins, so their order is part of the result.
 */
#include "apps/music_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/dos.h"

namespace apps {

namespace {

namespace fs = std::filesystem;
using platform::host::MusicPosition;
using platform::host::MusicStall;

// The module header before the patterns: title, 31 sample records, song length, restart byte,
// order table, signature.
constexpr uint32_t MODULE_HEADER_BYTES = 1084;
// The signature is the last four bytes of the header: 1080 + 4 = 1084.
constexpr uint32_t SIGNATURE_OFFSET = 1080;
constexpr const char* CONFIG_NAME = "SS.CFG";
constexpr uint16_t CARD_PORT_SPAN = 6;  // the DSP reset port is base + 6

// Lengths are compared first because std::equal reads as many characters from `b` as `a` has. The
// casts matter too: toupper is undefined for a negative char.
bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The last time the program asked DOS for `name` (compared as DOS compares names), or else the
// last name DOS could not even read, which may have been it.
const platform::FileOpen* last_open_of(platform::Machine& machine, const std::string& name,
                                       bool or_unreadable = false) {
  const auto& opens = machine.dos().file_opens();
  const platform::FileOpen* unreadable = nullptr;
  // Walks from the newest open to the oldest. An open with a matching name wins even if an
  // unreadable one came after it; the unreadable one is only a fallback. Directories are ignored,
  // as just the last path component is compared.
  for (auto it = opens.rbegin(); it != opens.rend(); ++it) {
    if (same_name(fs::path(it->name).filename().string(), fs::path(name).filename().string())) return &*it;
    if (it->name.empty() && !unreadable) unreadable = &*it;
  }
  return or_unreadable ? unreadable : nullptr;
}

// Makes paths comparable and readable without touching the disk's links. Normalizing "/data/."
// leaves "/data/", and dropping the slash gives "/data"; the size test keeps the root "/" intact.
// If the absolute path can't be formed, the text comes back as given.
std::string absolute(const std::string& path) {
  std::error_code ec;
  std::string p = fs::absolute(path, ec).lexically_normal().string();
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return ec ? path : p;
}

// Lists each directory once, in search order. Duplicates are found after absolute(), so "." and
// the full path of the current directory count as one.
std::string places(const std::vector<std::string>& dirs) {
  std::vector<std::string> seen;
  std::string text;
  for (const std::string& d : dirs) {
    const std::string p = absolute(d);
    if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
    seen.push_back(p);
    text += (text.empty() ? "" : ", ") + p;
  }
  return text;
}

// Goes from the least known to the most: no readable name, then no file found, then a host file
// that was found but failed, and last a failure with no host path to show.
std::string open_failure(const platform::FileOpen& open) {
  if (open.name.empty()) return "DOS refused the file name: " + open.why;
  if (open.error == platform::DOS_FILE_NOT_FOUND) {
    return open.name + " was not found (looked in " + places(open.looked_in) + ")";
  }
  if (!open.path.empty()) return "cannot read " + absolute(open.path) + ": " + open.why;
  return "DOS could not open " + open.name + ": " + open.why;
}

// A paragraph is 16 bytes, and the sum rounds up: 65 paragraphs are 1040 bytes and show as 2 KiB.
std::string kib(uint32_t paragraphs) { return std::to_string((paragraphs * 16u + 1023u) / 1024u) + " KiB"; }

// Returns an empty string if the file can't be opened or ends before the four bytes. Bytes outside
// printable ASCII become escapes, so a zero byte shows as \x00 and can't cut or garble the
// message.
std::string signature_at(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(SIGNATURE_OFFSET);
  char text[4] = {};
  if (!in.read(text, 4)) return {};
  std::string shown;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      shown += hex;
    }
  }
  return shown;
}

std::string hex_port(uint16_t port) {
  char text[8];
  std::snprintf(text, sizeof text, "%Xh", port);
  return text;
}

// Where the sound system's value of a card setting came from: its default, or SS.CFG.
std::string setting_source(platform::Machine& machine, bool differs_from_default) {
  const platform::FileOpen* config = last_open_of(machine, CONFIG_NAME);
  const bool read = config && config->error == 0;
  if (differs_from_default && read) return "set by " + absolute(config->path);
  if (read) return "its default, which " + absolute(config->path) + " leaves";
  return "its default; no " + std::string(CONFIG_NAME) + " was found";
}

// Falls back to the bare file name when there is no successful open to take a path from.
std::string config_path(platform::Machine& machine) {
  const platform::FileOpen* config = last_open_of(machine, CONFIG_NAME);
  return config && config->error == 0 ? absolute(config->path) : std::string(CONFIG_NAME);
}

// The position is used only for the two stalls that follow a start; any other value means there is
// no position worth naming.
std::string head(MusicStall stall, MusicPosition at) {
  const std::string where = "order " + std::to_string(at.order) + ", row " + std::to_string(at.row);
  switch (stall) {
    case MusicStall::PositionStill: return "the music stopped at " + where;
    case MusicStall::CardSilent: return "the sound stopped at " + where;
    default: return "the music never started";
  }
}

}  // namespace

// Follows the load step by step: open, memory, header, signature, patterns, and finally the sound
// system's own limits. Each test relies on the earlier ones having passed.
std::string module_load_failure(platform::Machine& machine, const std::string& module_name) {
  const platform::FileOpen* open = last_open_of(machine, module_name, true);
  if (!open) return "the program never opened " + module_name;
  // The text for an unreadable name can't say which file was meant, so the module's name goes in
  // front.
  if (open->error != 0) return (open->name.empty() ? module_name + ": " : "") + open_failure(*open);
  const std::string path = absolute(open->path);
  if (const auto& refused = machine.dos().last_refused_allocation()) {
    return "the module " + path + " needs a block of " + kib(refused->wanted) + " and DOS had at most " +
           kib(refused->largest) + " free";
  }
  // A file that ended this early has no complete signature, so this must come before the signature
  // test or the message would blame the wrong thing.
  if (open->reached_end && open->bytes_read < MODULE_HEADER_BYTES) {
    return path + " ends after " + std::to_string(open->bytes_read) + " bytes, inside a module's " +
           std::to_string(MODULE_HEADER_BYTES) + "-byte header";
  }
  const std::string signature = signature_at(open->path);
  if (signature != "M.K." && signature != "FLT4" && signature != "8CHN" && signature != "FLT8") {
    return path + " is not a module the sound system reads: its signature at byte " +
           std::to_string(SIGNATURE_OFFSET) + " is \"" + signature + "\", not M.K., FLT4, 8CHN or FLT8";
  }
  // The header is whole and the signature is known by now, so reaching the end means the data
  // after the header ran short.
  if (open->reached_end) {
    return path + " ends after " + std::to_string(open->bytes_read) + " bytes, inside the patterns its order table names";
  }
  return path + " did not load: it holds more distinct pattern columns or sample data than the sound system keeps";
}

std::string card_absent_reason(platform::Machine& machine, const sound::SoundState& sound) {
  const platform::MachineConfig& config = machine.config();
  if (config.card == platform::CardKind::None) return "the machine has no sound card (--card none)";
  // The settings hold the reset port, not the base: a reset port of 226h means the program looks
  // for a card at 220h.
  const uint16_t looks_at = static_cast<uint16_t>(sound.settings.dsp_reset_port - CARD_PORT_SPAN);
  if (looks_at != config.card_port) {
    return "no card answered at " + hex_port(looks_at) + ", where the program looks (" +
           setting_source(machine, looks_at != sound::SoundSettings{}.dsp_reset_port - CARD_PORT_SPAN) +
           "); the machine's card is at " + hex_port(config.card_port) + " (--card-port)";
  }
  // The addresses agree, so a wrong port can't be the explanation.
  return "the card at " + hex_port(config.card_port) + " did not answer its reset";
}

std::string music_stall_message(platform::Machine& machine, const sound::SoundState& sound,
                                MusicStall stall, MusicPosition at, const std::string& module_name) {
  const platform::MachineConfig& config = machine.config();
  const sound::SoundSettings defaults{};
  std::string why;
  // Playback never got going. A missing card outranks a missing module, and a loaded module with
  // an idle player is also put down to the card; only an unloaded module on a machine with a card
  // leads to the module's report.
  if (config.card == platform::CardKind::None || !sound.module.loaded || sound.play_state == sound::IDLE) {
    why = sound.module.loaded || config.card == platform::CardKind::None ? card_absent_reason(machine, sound)
                                                                          : module_load_failure(machine, module_name);
  } else if (sound.play_state == sound::PAUSED) {
    why = "music mode " + std::to_string(sound.music_mode) + ", set by " + config_path(machine) +
          ", pauses the music (DEFAULT MUSIC MODE 0 or 1 plays it)";
  } else if (sound.settings.irq_number != config.card_irq) {
    why = "the card's interrupt never reached the sound system (card on IRQ " + std::to_string(config.card_irq) +
          ", the program listens on " + std::to_string(sound.settings.irq_number) + ", " +
          setting_source(machine, sound.settings.irq_number != defaults.irq_number) + ")";
  } else if (sound.settings.dma_channel != config.card_dma) {
    why = "the card reads DMA channel " + std::to_string(config.card_dma) + " and the program feeds channel " +
          std::to_string(sound.settings.dma_channel) + " (" +
          setting_source(machine, sound.settings.dma_channel != defaults.dma_channel) + ")";
  } else if (sound.play_state == sound::SONG_ENDED) {
    why = "the song ended before the presentation's last cue";
  } else if (stall == MusicStall::CardSilent) {
    why = "the card stopped taking bytes";
  } else {
    // The 5 s is fixed text, not read from the watchdog, so the two have to be kept in step.
    why = "the music position stood still for 5 s";
  }
  return head(stall, at) + ": " + why;
}

}  // namespace apps
