// The mixer's inner loop: one voice's pair words over a stretch where nothing ends or wraps.
#pragma once

#include <array>
#include <cstdint>

namespace sound {

// The most pairs one call takes.
constexpr uint32_t KERNEL_MAX_PAIRS = 256;
constexpr uint32_t KERNEL_SPARE_WORDS = 16;

// The volume-row entries of a run of one voice's source bytes, each looked up once. A voice that
// plays slower than one byte per output sample reads most bytes several times, and a looped voice
// reads its loop again and again: both read them from here. Valid while the samples and the row
// do not change, that is for one mixer pass.
class ScaledBytes {
 public:
  static constexpr uint32_t CAPACITY = 2 * KERNEL_MAX_PAIRS + 8;
  // Holds bytes [first, last] of `samples` through `row`, and up to `limit` (exclusive) beyond
  // them where room allows, so that the next stretch of a loop finds its bytes here. Returns the
  // held entries with index 0 at byte `first`.
  const uint8_t* cover(const uint8_t* samples, const uint8_t* row, uint32_t first, uint32_t last, uint32_t limit);

 private:
  static constexpr uint32_t PADDING = 16;  // read by a 16-byte load at the end, never used
  std::array<uint8_t, CAPACITY + PADDING> bytes_;  // filled by cover() before any read
  const uint8_t* samples_ = nullptr;
  const uint8_t* row_ = nullptr;
  uint32_t first_ = 0;
  uint32_t end_ = 0;
};

// The rule a VolumeTable row was built by (see volume_entry), for a row whose bytes in memory
// are known to follow it: the kernel may then compute the entries instead of looking them up.
struct VolumeFormula {
  int16_t scale;         // row + 1
  uint8_t stereo_shift;  // stereo_output
  bool halved;           // 8 channels
};

// Whether the 256 bytes at `row` are row `row_index` of the table for this output and channel count.
bool row_follows_formula(const uint8_t* row, int row_index, uint8_t stereo_output, uint16_t channel_count);

// Adds the pair words of one voice to `sum[0..pairs)`: word i holds the volume-row entries of the
// pair's two samples, the first in the low byte, and the addition is 16-bit and wrapping, so the
// first byte's carry goes into the second as the pair addition of the mixer does. The voice
// advances by `step` in 8.8 per sample from `position_fraction` (position in the high 16 bits of
// its low 24) and the caller guarantees that no advance reaches `end`. `readable` bytes from
// `samples` on may be read (past `end` too: such bytes are read in passing, never heard).
// `formula`, when not null, is the rule `row` follows. `samples` and `row` must not overlap `sum`.
// `pairs` is at most KERNEL_MAX_PAIRS; `sum` has room for KERNEL_SPARE_WORDS more words, which a
// short last group reads and writes back unchanged.
void add_voice_words(ScaledBytes& scaled, const uint8_t* samples, uint32_t readable, const uint8_t* row,
                     const VolumeFormula* formula, uint32_t& position_fraction, uint16_t step, uint16_t end,
                     uint32_t pairs, uint16_t* sum);

}  // namespace sound
