#include "sound/loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/arith.h"
#include "sound/card_driver.h"
#include "sound/dos_memory.h"
#include "sound/file_reader.h"
#include "sound/period_table.h"
#include "sound/state.h"

namespace sound {

namespace {

constexpr uint8_t OPEN_READ = 0;

constexpr int TITLE_WORDS = 10;
constexpr int SAMPLE_NAME_WORDS = 11;
constexpr int ORDER_WORDS = ORDER_SLOTS / 2;
constexpr uint8_t MAX_VOLUME = 64;
constexpr uint8_t FINETUNE_MASK = 15;
constexpr uint8_t TONE_PORTAMENTO = 3;
constexpr uint8_t TONE_PORTAMENTO_VOLUME_SLIDE = 5;

// The headers store their numbers big-endian; read_word hands out little-endian words.
constexpr uint16_t swap_bytes(uint16_t word) { return static_cast<uint16_t>((word >> 8) | (word << 8)); }
using platform::high_byte;
using platform::low_byte;

bool skip_words(int count) {
  uint16_t word = 0;
  for (int i = 0; i < count; ++i) {
    if (read_word(word)) return true;
  }
  return false;
}

// A header word whose end of data the format does not test: the next tested read fails instead.
uint16_t untested_word() {
  uint16_t word = 0;
  read_word(word);
  return word;
}

uint32_t word_count_bytes(uint16_t big_endian) { return 2u * swap_bytes(big_endian); }

// Where each sample goes in the sample block, and how much of the file is its data.
struct SampleLayout {
  std::array<uint32_t, SAMPLE_SLOTS> offsets{};     // paragraphs into the block
  std::array<uint32_t, SAMPLE_SLOTS> file_bytes{};  // the length field's bytes, uncut
  uint32_t paragraphs = 0;                           // the block's size (can exceed what DOS can give)
};

// Steps of reading the header: the sample records.
bool read_sample_records(SampleLayout& layout) {
  Module& m = state().module;
  for (int k = 0; k < SAMPLE_SLOTS; ++k) {
    layout.offsets[k] = layout.paragraphs;
    if (skip_words(SAMPLE_NAME_WORDS)) return true;
    SampleInfo& sample = m.samples[k];
    const uint16_t length_words = swap_bytes(untested_word());
    layout.file_bytes[k] = length_words < 2 ? 0 : 2u * length_words;
    // The mixer addresses a sample within 64 KiB: a longer one keeps its first 16 bits of length.
    sample.length = static_cast<uint16_t>(layout.file_bytes[k]);
    if (sample.length != 0) layout.paragraphs += (sample.length >> 4) + 1u;
    const uint16_t tune_volume = untested_word();
    sample.finetune = static_cast<uint8_t>(low_byte(tune_volume) & FINETUNE_MASK);
    sample.volume = std::min(high_byte(tune_volume), MAX_VOLUME);
    sample.loop_start = static_cast<uint16_t>(word_count_bytes(untested_word()));
    sample.loop_length = static_cast<uint16_t>(word_count_bytes(untested_word()));
  }
  return false;
}

bool read_signature() {
  uint16_t first = 0, second = 0;
  if (read_word(first) || read_word(second)) return true;
  const char text[4] = {static_cast<char>(low_byte(first)), static_cast<char>(high_byte(first)),
                        static_cast<char>(low_byte(second)), static_cast<char>(high_byte(second))};
  const std::string_view signature(text, 4);
  if (signature == "M.K." || signature == "FLT4") {
    state().channel_count = 4;
  } else if (signature == "8CHN" || signature == "FLT8") {
    state().channel_count = 8;
  } else {
    return true;
  }
  return false;
}

// One pattern from the file into the work area, each channel's 64 cells as one column.
bool read_pattern_into_work_area(uint8_t* work, int channels) {
  for (int r = 0; r < ROWS_PER_PATTERN; ++r) {
    for (int c = 0; c < channels; ++c) {
      uint16_t w01 = 0, w23 = 0;
      if (read_word(w01) || read_word(w23)) return true;
      const uint8_t b0 = low_byte(w01), b1 = high_byte(w01), b2 = low_byte(w23), b3 = high_byte(w23);
      const uint16_t period = static_cast<uint16_t>(((b0 & 0x0F) << 8) | b1);
      const uint16_t note_word = static_cast<uint16_t>(((b2 & 0x0F) << 12) | period);
      uint8_t* cell = work + c * COLUMN_BYTES + r * CELL_BYTES;
      cell[0] = low_byte(note_word);
      cell[1] = high_byte(note_word);
      cell[2] = static_cast<uint8_t>((b0 & 0xF0) | (b2 >> 4));
      cell[3] = b3;
    }
  }
  return false;
}

void convert_periods(uint8_t* work, int channels) {
  for (int i = 0; i < channels * ROWS_PER_PATTERN; ++i) {
    uint8_t* cell = work + i * CELL_BYTES;
    const uint16_t note_word = period_to_note(static_cast<uint16_t>(cell[0] | (cell[1] << 8)));
    cell[0] = low_byte(note_word);
    cell[1] = high_byte(note_word);
  }
}

// The number of the stored column equal to this one, appending it when none is. True (carry) when
// it is new and the store already holds its 256 columns.
bool store_column(const uint8_t* column, uint8_t& number) {
  Module& m = state().module;
  uint8_t* store = platform::mem(m.column_segment, 0);
  for (int k = 0; k < m.column_count; ++k) {
    if (std::memcmp(store + k * COLUMN_BYTES, column, COLUMN_BYTES) == 0) {
      number = static_cast<uint8_t>(k);
      return false;
    }
  }
  if (m.column_count == MAX_COLUMNS) return true;
  std::memcpy(store + m.column_count * COLUMN_BYTES, column, COLUMN_BYTES);
  number = static_cast<uint8_t>(m.column_count++);
  return false;
}

bool read_patterns(const std::array<uint8_t, ORDER_SLOTS>& orders) {
  Module& m = state().module;
  const int channels = state().channel_count;
  const int pattern_count = 1 + *std::max_element(orders.begin(), orders.end());
  uint8_t* work = platform::mem(m.work_segment, 0);
  m.column_count = 0;
  for (int p = 0; p < pattern_count; ++p) {
    if (read_pattern_into_work_area(work, channels)) return true;
    convert_periods(work, channels);
    std::array<uint8_t, MAX_CHANNELS> columns{};
    for (int c = 0; c < channels; ++c) {
      if (store_column(work + c * COLUMN_BYTES, columns[c])) return true;
    }
    for (int o = 0; o < ORDER_SLOTS; ++o) {
      if (orders[o] != p) continue;
      for (int c = 0; c < MAX_CHANNELS; ++c) m.column_maps[c][o] = columns[c];
    }
  }
  return false;
}

// Sample data follows the patterns, each sample its length; what the file holds of a sample
// beyond its kept length is passed over, so that the next sample reads its own data. A file that
// ends early is no failure: the bytes it does not supply are silence.
void read_sample_data(const SampleLayout& layout) {
  const Module& m = state().module;
  for (int k = 0; k < SAMPLE_SLOTS; ++k) {
    const SampleInfo& sample = m.samples[k];
    uint16_t word = 0;
    for (uint32_t i = 0; i < sample.length; i += 2) {
      word = 0;
      read_word(word);
      platform::machine().write16(sample.data + i, word);
    }
    for (uint32_t i = sample.length; i < layout.file_bytes[k]; i += 2) read_word(word);
  }
}

// Everything after the file is open and the blocks are had, up to the sample data.
bool read_module() {
  SoundState& s = state();
  Module& m = s.module;
  if (skip_words(TITLE_WORDS)) return true;
  SampleLayout layout;
  if (read_sample_records(layout)) return true;

  uint16_t song = 0;
  if (read_word(song)) return true;
  s.song_length = low_byte(song);
  s.restart_order = high_byte(song);

  std::array<uint8_t, ORDER_SLOTS> orders{};
  for (int i = 0; i < ORDER_WORDS; ++i) {
    uint16_t word = 0;
    if (read_word(word)) return true;
    orders[2 * i] = low_byte(word);
    orders[2 * i + 1] = high_byte(word);
  }
  if (read_signature()) return true;
  if (read_patterns(orders)) return true;

  dos_free(m.work_segment);
  dos_resize(m.column_segment, static_cast<uint16_t>(m.column_count * (COLUMN_BYTES / 16)));

  // Thirty-one long samples can add up to more paragraphs than a DOS request can name; such a
  // module cannot be held, rather than being written past a block that wrapped to a small size.
  if (layout.paragraphs > 0xFFFF) return true;
  if (dos_allocate(static_cast<uint16_t>(layout.paragraphs), m.sample_segment)) return true;
  for (int k = 0; k < SAMPLE_SLOTS; ++k) {
    m.samples[k].data = platform::linear(m.sample_segment, 0) + 16 * layout.offsets[k];
  }
  read_sample_data(layout);
  return false;
}

// A failed load gives back what it took, so that a host may try another file. The sample block
// is the last thing taken and nothing after it can fail, so it is never among them.
void free_partial_load(bool took_output_buffer) {
  Module& m = state().module;
  dos_free(m.work_segment);
  dos_free(m.column_segment);
  if (took_output_buffer) free_dma_buffer();
}

bool load_open_file() {
  Module& m = state().module;
  // A second load without a release in between starts afresh; what the first one holds stays
  // with it.
  m.work_segment = 0;
  m.column_segment = 0;
  m.sample_segment = 0;
  if (alloc_dma_buffer()) return true;
  if (alloc_module_memory() || read_module()) {
    free_partial_load(true);
    return true;
  }
  return false;
}

}  // namespace

bool alloc_module_memory() {
  Module& m = state().module;
  if (dos_allocate(COLUMN_STORE_PARAGRAPHS, m.column_segment)) return true;
  return dos_allocate(WORK_AREA_PARAGRAPHS, m.work_segment);
}

uint16_t period_to_note(uint16_t note_word) {
  const uint16_t command = note_word >> 12;
  const uint16_t period = note_word & 0x0FFF;
  if (period == 0 || command == TONE_PORTAMENTO || command == TONE_PORTAMENTO_VOLUME_SLIDE) return note_word;
  int i = 0;
  while (i < PERIODS_PER_ROW && period < PERIOD_TABLE[i]) ++i;
  return static_cast<uint16_t>((command << 12) | (2 * i + 1));
}

void snd_load_module(platform::Regs& regs) {
  state().module.loaded = false;
  uint16_t dos_error = 0;
  if (open_for_reading(regs.ds, regs.dx, OPEN_READ, dos_error)) {
    regs.carry = true;
    return;
  }
  reset_reader();
  regs.carry = load_open_file();
  close_file();
  state().module.loaded = !regs.carry;
}

}  // namespace sound
