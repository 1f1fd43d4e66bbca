// The score: the song file (title, order list, cue positions, aliases) and one file per pattern,
// written as rows of tracker cells. See docs/music.md for the notation.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/modfile/modfile.h"

namespace compose {

constexpr int CHANNELS = 4;
constexpr int ROWS = 64;

struct ScoreCell {
  modfile::Cell cell;
  bool accent = false;  // marked "!": the hit that a cue of the picture lands on
};

struct ScorePattern {
  int number = -1;
  std::string name;
  std::array<std::array<ScoreCell, CHANNELS>, ROWS> rows{};
};

// A music position at which the picture changes (the position reads it while the row before
// plays), with what happens there.
struct Cue {
  int order = 0;
  int row = 0;
  std::string what;
};

struct Position {
  int order = 0;
  int row = 0;
  bool operator==(const Position&) const = default;
};

struct Score {
  std::string title;
  std::vector<uint8_t> orders;
  uint8_t restart = 127;
  std::vector<Cue> cues;
  std::vector<ScorePattern> patterns;  // pattern n at index n
};

// Reads song.txt and every other *.txt of `directory`. `instruments` are the sample mnemonics in
// sample-number order. Throws std::runtime_error naming the file and line of the first problem.
Score read_score(const std::filesystem::path& directory, const std::vector<std::string>& instruments);

// Where a cue's accent sounds: the row before the cue's row, across the pattern boundary for
// row 0; the song's very first cue, (0, 0), is its own first row.
Position accent_position(const Cue& cue);

// Every cue whose accent row carries no accent mark, and every accent mark that no cue explains,
// one line each; empty when the accents and the cues agree.
std::vector<std::string> check_accents(const Score& score);

}  // namespace compose
