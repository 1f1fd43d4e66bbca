#include "platform/host/ansi_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::host;

std::vector<uint8_t> blank_page() {
  std::vector<uint8_t> page(4000);
  for (size_t i = 0; i < page.size(); i += 2) {
    page[i] = ' ';
    page[i + 1] = 0x0F;
  }
  return page;
}

TEST(AnsiScreen, CellsBecomeColouredUtf8) {
  const struct {
    uint8_t code, attribute;
    std::string expected;  // the start of the row
  } cases[] = {
      {'A', 0x1F, "\x1b[0;97;44mA"},          // bright white on blue
      {0xDB, 0xC7, "\x1b[0;37;41m\u2588"},    // blinking logo cell in its on phase
      {0xDB, 0xF4, "\x1b[0;31;47m\u2588"},
      {0xFE, 0x01, "\x1b[0;34;40m\u25A0"},
      {0x0E, 0x0F, "\x1b[0;97;40m\u266B"},    // a picture code, not a control
      {0xEB, 0x0F, "\x1b[0;97;40m\u03B4"},
      {0x00, 0x06, "\x1b[0;33;40m "},         // brown is the terminal's yellow; code 0 is blank
      {'x', 0x6C, "\x1b[0;91;43mx"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> page = blank_page();
    page[0] = c.code;
    page[1] = c.attribute;
    const std::string out = ansi_screen(page.data(), 1);
    EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << std::hex << int(c.code);
    // The rest of the row is white on black: one more colour change unless the cell had it.
    const std::string rest = (c.attribute == 0x0F ? "" : "\x1b[0;97;40m") + std::string(79, ' ') + "\x1b[0m\n";
    EXPECT_EQ(out.substr(c.expected.size()), rest) << std::hex << int(c.code);
  }
}

TEST(AnsiScreen, PrintsTheRowsAboveTheCursor) {
  std::vector<uint8_t> page = blank_page();
  size_t newlines = 0;
  for (char ch : ansi_screen(page.data(), end_screen_rows(22))) newlines += ch == '\n';
  EXPECT_EQ(newlines, 22u);
  EXPECT_EQ(end_screen_rows(0), 25);
  EXPECT_EQ(end_screen_rows(30), 25);
}

}  // namespace
