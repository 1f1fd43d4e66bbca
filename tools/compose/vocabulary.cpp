/*
 * Translates the score's words into the numbers a module cell holds. Notes go through note_period,
 * which answers nothing for an unknown name so that the caller can word the error. Commands are
 * first recognised by their dot with is_command_word, then parse_command looks them up in one
 * table and throws with a reason.
 */
#include "tools/compose/vocabulary.h"

#include <array>
#include <stdexcept>

#include "tools/modfile/modfile.h"

namespace compose {
namespace {

struct Mnemonic {
  const char* name;
  uint8_t command;
  int extended;  // the E command's sub-command, or -1 for a plain command with two hex digits
};

// The table decides how many digits a word takes: two where the last field is -1, otherwise one.
constexpr std::array<Mnemonic, 25> MNEMONICS = {{
    {"arp", 0x0, -1},      {"up", 0x1, -1},       {"down", 0x2, -1},    {"tone", 0x3, -1},
    {"vib", 0x4, -1},      {"tonevol", 0x5, -1},  {"vibvol", 0x6, -1},  {"trem", 0x7, -1},
    {"offset", 0x9, -1},   {"vslide", 0xA, -1},   {"vol", 0xC, -1},     {"speed", 0xF, -1},
    {"fineup", 0xE, 0x1},  {"finedown", 0xE, 0x2}, {"gliss", 0xE, 0x3}, {"vibwave", 0xE, 0x4},
    {"finetune", 0xE, 0x5}, {"loop", 0xE, 0x6},   {"tremwave", 0xE, 0x7}, {"retrig", 0xE, 0x9},
    {"fvolup", 0xE, 0xA},  {"fvoldown", 0xE, 0xB}, {"cut", 0xE, 0xC},   {"delay", 0xE, 0xD},
    {"pdelay", 0xE, 0xE},
}};

int hex_value(const std::string& digits) {
  if (digits.empty()) throw std::invalid_argument("missing parameter");
  int value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else throw std::invalid_argument("parameter is not hexadecimal: " + digits);
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

std::optional<uint16_t> note_period(const std::string& name) {
  static constexpr const char* NAMES[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                            "F#", "G-", "G#", "A-", "A#", "B-"};
  // The length test comes first so that reading the third character is valid. "F#3" then gives
  // note index 2 * 12 + 6 = 30.
  if (name.size() != 3 || name[2] < '1' || name[2] > '3') return std::nullopt;
  for (int semitone = 0; semitone < 12; ++semitone) {
    if (name.compare(0, 2, NAMES[semitone]) == 0) {
      return modfile::period_of((name[2] - '1') * 12 + semitone);
    }
  }
  return std::nullopt;
}

// The dot may not come first, so a bare "." is no command.
bool is_command_word(const std::string& word) {
  const auto dot = word.find('.');
  return dot != std::string::npos && dot > 0;
}

Command parse_command(const std::string& word) {
  const auto dot = word.find('.');
  if (dot == std::string::npos) throw std::invalid_argument("not a command: " + word);
  const std::string name = word.substr(0, dot);
  const std::string digits = word.substr(dot + 1);
  for (const Mnemonic& m : MNEMONICS) {
    if (name != m.name) continue;
    const int value = hex_value(digits);
    if (m.extended < 0) {
      // Exactly two digits: "vib.5" could mean 05 or 50, and the score must say which.
      if (digits.size() != 2) throw std::invalid_argument("two hex digits: " + word);
      // The limit is hexadecimal: "vol.40" is 64, full volume.
      if (m.command == 0xC && value > 0x40) throw std::invalid_argument("volume above 40: " + word);
      return {m.command, static_cast<uint8_t>(value)};
    }
    if (digits.size() != 1) throw std::invalid_argument("one hex digit: " + word);
    // The sub-command takes the high four bits: "cut.2" becomes command E with parameter C2. The
    // single-digit check above keeps the value from spilling into them.
    return {m.command, static_cast<uint8_t>((m.extended << 4) | value)};
  }
  throw std::invalid_argument("unknown command: " + name);
}

}  // namespace compose
