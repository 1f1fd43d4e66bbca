/*
 * Turns a Module into the bytes of a MOD file, appending strictly in file order: title, sample
 * headers, order table, signature, pattern cells, sample data. Nothing is patched afterwards, so
 * each field must keep its fixed width or everything after it shifts.
 */
#include "tools/modfile/modfile.h"

#include <algorithm>
#include <stdexcept>

namespace modfile {
namespace {

// Longer text is cut at the width and shorter text is filled with zeros, so text of full width has
// no terminator.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Keeps the low 16 bits only, high byte first: 500 becomes 0x01 0xF4.
void put_word_be(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

constexpr std::array<uint16_t, 36> FINETUNE_0_PERIODS = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

}  // namespace

// Any other tag counts as four channels, and write() then leaves out the cells beyond them.
int channels_of(const std::string& signature) {
  return (signature == "8CHN" || signature == "FLT8") ? 8 : 4;
}

uint16_t period_of(int index) {
  if (index < 0 || index >= static_cast<int>(FINETUNE_0_PERIODS.size()))
    throw std::out_of_range("note index outside the three octaves");
  return FINETUNE_0_PERIODS[static_cast<size_t>(index)];
}

std::vector<uint8_t> write(const Module& module) {
  if (module.orders.empty() || module.orders.size() > 128)
    throw std::invalid_argument("a song has 1 to 128 orders");
  std::vector<uint8_t> out;
  put_text(out, module.title, 20);
  for (const Sample& s : module.samples) {
    put_text(out, s.name, 22);
    // Lengths are stored in words, so an odd size is rounded up: 5 bytes count as 6, or 3 words.
    const size_t bytes = s.data.size() + (s.data.size() & 1);
    if (bytes > 131070) throw std::invalid_argument("sample longer than 65535 words");
    put_word_be(out, static_cast<uint32_t>(bytes / 2));
    out.push_back(s.finetune);
    out.push_back(s.volume);
    // A loop of 2 bytes or less is written as start 0, length 1 word, meaning no loop.
    const bool looped = s.loop_length > 2;
    put_word_be(out, looped ? s.loop_start / 2u : 0u);
    put_word_be(out, looped ? s.loop_length / 2u : 1u);
  }
  out.push_back(static_cast<uint8_t>(module.orders.size()));
  out.push_back(module.restart);
  for (size_t i = 0; i < 128; ++i) out.push_back(i < module.orders.size() ? module.orders[i] : 0);
  put_text(out, module.signature, 4);
  const int channels = channels_of(module.signature);
  for (const Pattern& p : module.patterns) {
    for (const auto& row : p.rows) {
      for (int c = 0; c < channels; ++c) {
        const Cell& cell = row[static_cast<size_t>(c)];
        // The sample number is split over two bytes: sample 0x12, period 0x1AC, command 0xC,
        // parameter 0x20 give 11 AC 2C 20.
        out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | ((cell.period >> 8) & 0x0F)));
        out.push_back(static_cast<uint8_t>(cell.period));
        out.push_back(static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | (cell.command & 0x0F)));
        out.push_back(cell.parameter);
      }
    }
  }
  for (const Sample& s : module.samples) {
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
    // Matches the rounded length in the header; without it the next sample would start a byte
    // early.
    if (s.data.size() & 1) out.push_back(0);
  }
  return out;
}

}  // namespace modfile
