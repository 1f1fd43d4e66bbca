/*
 * Feeds byte strings to the key decoder and compares the keys that come out, then checks how such
 * keys map to 16-bit PC key codes. The central question is when an Esc byte is a key of its own
 * and when it opens a terminal sequence. The decoder holds the undecided bytes until later bytes
 * or a flush settle them, so the cases run both with and without a final flush.
 */
#include "platform/host/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/host/pc_keys.h"

namespace {

using platform::host::KeyDecoder;
using platform::host::KeyName;
using platform::host::TerminalKey;

TerminalKey ch(char c) { return {KeyName::Char, static_cast<uint8_t>(c)}; }
TerminalKey key(KeyName name, uint8_t code = 0) { return {name, code}; }
const TerminalKey ESC = ch('\x1b');

// Starts a fresh decoder for each string, so no half-read sequence leaks between cases. The flush
// plays the part of the pause after typing; without it, the result shows only what the decoder
// settled from the bytes alone.
std::vector<TerminalKey> decode(const std::string& bytes, bool flush_at_end) {
  KeyDecoder decoder;
  std::vector<TerminalKey> keys;
  for (char c : bytes) decoder.push(static_cast<uint8_t>(c), keys);
  if (flush_at_end) decoder.flush(keys);
  return keys;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<TerminalKey> keys;  // after the bytes and a pause
};

TEST(KeyDecoder, TellsTypedEscapesFromTheTerminalsSequences) {
  // The literal "\x1b" "1" is split because a hex escape takes in every hex digit after it:
  // unsplit, the 1 would become part of the escape.
  const Case cases[] = {
      {"plain keys", "+-19", {ch('+'), ch('-'), ch('1'), ch('9')}},
      {"Esc then + at once is two keys", "\x1b+", {ESC, ch('+')}},
      {"Esc then a digit", "\x1b" "1", {ESC, ch('1')}},
      {"two Escs", "\x1b\x1b", {ESC, ESC}},
      {"Esc alone, given after the pause", "\x1b", {ESC}},
      {"cursor keys, normal mode", "\x1b[C\x1b[D\x1b[A\x1b[B",
       {key(KeyName::Right), key(KeyName::Left), key(KeyName::Up), key(KeyName::Down)}},
      {"cursor keys, application mode", "\x1bOC\x1bOD", {key(KeyName::Right), key(KeyName::Left)}},
      {"with a modifier", "\x1b[1;5C", {key(KeyName::Right)}},
      {"editing keys", "\x1b[5~\x1b[3~\x1b[1~\x1b[4~",
       {key(KeyName::PageUp), key(KeyName::Delete), key(KeyName::Home), key(KeyName::End)}},
      {"function keys", "\x1bOP\x1b[15~\x1b[24~",
       {key(KeyName::Function, 1), key(KeyName::Function, 5), key(KeyName::Function, 12)}},
      {"a sequence without a name is one key", "\x1b[200~q", {key(KeyName::Unknown), ch('q')}},
      {"a sequence broken by a control byte is what was typed", "\x1b[1\r", {ESC, ch('['), ch('1'), ch('\r')}},
      {"Esc [ then a pause", "\x1b[", {ESC, ch('[')}},
      {"Esc then a key, then a sequence", "\x1bq\x1b[C", {ESC, ch('q'), key(KeyName::Right)}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes, true), c.keys) << c.what;
}

TEST(KeyDecoder, HoldsAPossibleSequenceUntilTheCallerFlushes) {
  EXPECT_TRUE(decode("+\x1b", false) == std::vector<TerminalKey>{ch('+')});
  // Still a valid beginning, so not even the Esc comes out yet. In the next check 1 Esc + 1
  // bracket + 20 digits give 22 keys with no flush.
  EXPECT_TRUE(decode("\x1b[1;", false).empty());
  // A sequence that goes on past any real key's length is typed text, every byte a key.
  EXPECT_EQ(decode("\x1b[" + std::string(20, '1'), false).size(), 22u);
}

TEST(PcKeys, TerminalKeysAsTheBiosGivesThem) {
  using platform::host::pc_key;
  // The high byte is the scan code and the low byte the character: 0x0D2B is scan code 0Dh with
  // 2Bh, the plus sign. Cursor and function keys have no character, so their low byte is 0.
  EXPECT_EQ(pc_key(ch('+')), 0x0D2B);
  EXPECT_EQ(pc_key(ESC), 0x011B);
  EXPECT_EQ(pc_key(ch('\n')), 0x1C0D);
  EXPECT_EQ(pc_key(ch('\x7f')), 0x0E08);
  EXPECT_EQ(pc_key(key(KeyName::Right)), 0x4D00);
  EXPECT_EQ(pc_key(key(KeyName::Left)), 0x4B00);
  EXPECT_EQ(pc_key(key(KeyName::Function, 1)), 0x3B00);
  EXPECT_EQ(pc_key(key(KeyName::Function, 12)), 0x8600);
  EXPECT_EQ(pc_key(key(KeyName::Unknown)), 0);
}

}  // namespace
