// Writing ProTracker-family module files (31 samples, 4 or 8 channels): the composer uses it for
// the presentation's music and the tests use it to build small modules that exercise one thing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modfile {

struct Sample {
  std::string name;            // up to 22 characters
  std::vector<int8_t> data;    // signed 8-bit; an odd size is padded with one 0
  uint8_t finetune = 0;        // 0-15 (8-15 mean -8 to -1)
  uint8_t volume = 64;         // 0-64
  uint16_t loop_start = 0;     // bytes, even
  uint16_t loop_length = 0;    // bytes, even; 0 or 2 = not looped (written as one word)
};

struct Cell {
  uint8_t sample = 0;          // 0 = none, 1-31
  uint16_t period = 0;         // 0 = no note; else a 12-bit period
  uint8_t command = 0;         // 0-15
  uint8_t parameter = 0;
};

struct Pattern {
  std::array<std::array<Cell, 8>, 64> rows{};  // rows[r][channel]
};

struct Module {
  std::string title;                      // up to 20 characters
  std::array<Sample, 31> samples{};
  std::vector<uint8_t> orders;            // the song: 1-128 pattern numbers
  uint8_t restart = 127;                  // byte 951
  std::string signature = "M.K.";         // "M.K.", "FLT4", "8CHN", "FLT8" (or anything, for tests)
  std::vector<Pattern> patterns;          // as many as the file is to hold
};

// Channels a signature stands for: 8 for "8CHN"/"FLT8", otherwise 4.
int channels_of(const std::string& signature);

// The file's bytes: header, order table padded with 0 to 128 entries, patterns (as many as
// `patterns` holds), sample data.
std::vector<uint8_t> write(const Module& module);

// ProTracker's period of note `index` (0 = C-1 ... 35 = B-3) at finetune 0.
uint16_t period_of(int index);

}  // namespace modfile
