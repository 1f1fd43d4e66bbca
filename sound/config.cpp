#include "sound/config.h"

#include <array>

#include "sound/entries.h"
#include "sound/file_reader.h"
#include "sound/state.h"

namespace sound {

namespace {
constexpr uint8_t LINE_FEED = 0x0A;
constexpr uint8_t READ_ONLY_NOT_INHERITED = 0x80;

void set_music_system(const uint8_t* v) { state().settings.music_system = v[0] & 3; }
void set_music_mode(const uint8_t* v) { state().music_mode = v[0] & 3; }

void set_base_port(const uint8_t* v) {
  SoundSettings& settings = state().settings;
  const unsigned x = ((v[1] - 1u) & 7u) + 1u;  // only the middle digit counts
  const auto base = static_cast<uint16_t>(0x200 + 0x10 * x);
  settings.mixer_index_port = static_cast<uint16_t>(base + 0x4);
  settings.mixer_data_port = static_cast<uint16_t>(base + 0x5);
  settings.dsp_reset_port = static_cast<uint16_t>(base + 0x6);
  settings.dsp_read_port = static_cast<uint16_t>(base + 0xA);
  settings.dsp_write_port = static_cast<uint16_t>(base + 0xC);
  settings.dsp_status_port = static_cast<uint16_t>(base + 0xE);
}

// The vector and mask arithmetic covers the first interrupt controller only: a line of 8 or
// more (which the two digits allow) is refused and the current line stays.
void set_irq_number(const uint8_t* v) {
  const unsigned irq = (v[0] & 7u) * 10u + (v[1] & 7u);
  if (irq < 8) state().settings.irq_number = static_cast<uint8_t>(irq);
}

void set_dma_channel(const uint8_t* v) { state().settings.dma_channel = v[0] & 3; }

// Five digits in 16-bit arithmetic, stored as they come: which rates the output can carry
// depends on the mode, which the card reset at the start fixes, and the start holds the rate
// to them (hold_rate_to_output).
void set_mix_rate(const uint8_t* v) {
  uint16_t rate = 0;
  for (int i = 0; i < 5; ++i) rate = static_cast<uint16_t>(rate * 10 + (v[i] & 0x0F));
  state().mix_rate = rate;
}

void set_compatibility(const uint8_t* v) { state().settings.system_compatibility = v[0] & 1; }

struct Key {
  std::string_view text;
  void (*apply)(const uint8_t* value);
};
constexpr std::array<Key, 7> KEYS{{
    {"DEFAULT MUSIC SYSTEM = ", set_music_system},
    {"DEFAULT MUSIC MODE = ", set_music_mode},
    {"SOUNDCARD BASE PORT = ", set_base_port},
    {"SOUNDCARD IRQ NUMBER = ", set_irq_number},
    {"SOUNDCARD DMA NUMBER = ", set_dma_channel},
    {"DEFAULT SAMPLINGRATE = ", set_mix_rate},
    {"SYSTEM COMPATIBILITY = ", set_compatibility},
}};

// One byte of the file into the line buffer (DOS 3Fh, count 1). False at the end or on an error.
bool read_byte(uint16_t offset) {
  platform::Regs regs;
  regs.set_ah(0x3F);
  regs.bx = state().file_handle;
  regs.cx = 1;
  regs.ds = state().segment;
  regs.dx = offset;
  platform::int86(0x21, regs);
  return !regs.carry && regs.ax == 1;
}
}  // namespace

std::optional<uint16_t> find_key(const uint8_t* line, uint16_t length, std::string_view key) {
  size_t matched = 0;
  for (uint16_t i = 0; i < length; ++i) {
    if (line[i] == static_cast<uint8_t>(key[matched])) {
      if (++matched == key.size()) return static_cast<uint16_t>(i + 1);
    } else {
      matched = 0;  // the mismatching byte is not tried again as a first character
    }
  }
  return std::nullopt;
}

void apply_config_line(const uint8_t* line, uint16_t length) {
  for (const Key& key : KEYS) {
    if (const auto after = find_key(line, length, key.text)) {
      key.apply(line + *after);
      return;
    }
  }
}

void snd_init(platform::Regs& regs) {
  SoundState& s = state();
  s.timer_vector.segment = s.segment;
  s.card_vector.segment = s.segment;
  uint16_t dos_error = 0;
  if (open_for_reading(s.segment, CONFIG_FILE_NAME.offset, READ_ONLY_NOT_INHERITED, dos_error)) {
    regs.carry = true;
    return;
  }
  const uint8_t* line = platform::mem(s.segment, LINE_BUFFER_OFFSET);
  for (;;) {
    uint16_t length = 0;
    bool ended = false;
    while (length < CONFIG_LINE_MAX) {
      if (!read_byte(static_cast<uint16_t>(LINE_BUFFER_OFFSET + length))) {
        ended = true;
        break;
      }
      if (line[length] == LINE_FEED) break;
      ++length;
    }
    if (ended) break;  // an unfinished last line is dropped
    apply_config_line(line, length);
  }
  close_file();
  regs.carry = false;
}

}  // namespace sound
