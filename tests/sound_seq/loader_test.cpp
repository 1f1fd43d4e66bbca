/*
 * Turns small songs built in memory into MOD files, loads them on the virtual PC and checks what
 * the load leaves in the shared state and in machine memory. A test fills a modfile::Module,
 * writes it to bytes, sometimes patches or cuts those bytes, and then loads the file from inside
 * run, where its results are also read back. The load helpers return the carry flag, so true means
 * failure. The parameterized failure cases use the same helpers to check that a refused file
 * leaves nothing behind. Period coding and the word reader are tested apart from the loader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "case_name.h"
#include "fixtures/sound_machine.h"
#include "sound/file_reader.h"
#include "sound/loader.h"
#include "sound/period_table.h"
#include "tools/modfile/modfile.h"

namespace sound::testing {
namespace {

// Everything ahead of the pattern data: 20 bytes of title, 31 sample headers of 30 bytes (up to
// 950), song length and restart bytes (up to 952), 128 order entries (up to 1080) and the
// four-byte signature.
constexpr uint32_t HEADER_BYTES = 1084;

// One cell's period and command, with the word expected from their conversion. The command stays
// in the top four bits of that word.
struct NoteCase {
  uint16_t period;
  uint8_t command;
  uint16_t note_word;
};

TEST(PeriodToNote, CodesThePeriodsOfAllButTonePortamento) {
  // A note is coded as 2 * i + 1, where i is the first entry of the finetune 0 row that is not
  // above the period. 428 is entry 12 and gives 25; 500 falls through to 480, entry 10, and gives
  // 21; 55 is below all 48 entries and gives 97. Period 0 means no note and stays 0. Commands 3
  // and 5 keep the raw period, even one above the table such as 1000.
  const NoteCase cases[] = {
      {428, 0x0, 25},           {500, 0x0, 21},         {40, 0x0, 97},           {856, 0x0, 1},
      {900, 0x0, 1},            {57, 0x0, 95},          {56, 0x0, 95},           {55, 0x0, 97},
      {113, 0xC, 0xC000 | 71},  {0, 0x0, 0},            {0, 0xF, 0xF000},
      {428, 0x3, 0x3000 | 428}, {428, 0x5, 0x5000 | 428}, {1000, 0x5, 0x5000 | 1000},
  };
  for (const NoteCase& c : cases) {
    EXPECT_EQ(period_to_note(static_cast<uint16_t>((c.command << 12) | c.period)), c.note_word)
        << "period " << c.period << " command " << int(c.command);
  }
}

// The single order entry names pattern 0, so a caller that asks for more patterns must also set
// orders that reach the last one.
modfile::Module small_module(int patterns = 1) {
  modfile::Module m;
  m.orders = {0};
  m.restart = 127;
  m.patterns.resize(static_cast<size_t>(patterns));
  return m;
}

// Patterns whose every column differs from every other.
void make_columns_distinct(modfile::Module& m) {
  int n = 0;
  for (auto& pattern : m.patterns) {
    // n numbers the columns through all patterns, eight to a pattern. Its low byte becomes the
    // parameter and the rest picks the row, because a parameter alone repeats after 256 columns:
    // column 8 has parameter 8 in row 0, column 264 has it in row 1.
    for (int c = 0; c < 8; ++c, ++n) pattern.rows[n >> 8][c] = modfile::Cell{0, 0, 0xC, static_cast<uint8_t>(n)};
  }
}

class Loader : public sound_test::SoundProgram {
 protected:
  // Returns true when the load failed, as load_named does.
  bool load(const std::vector<uint8_t>& bytes) {
    write_file("TEST.MOD", bytes);
    return load_named("TEST.MOD");
  }
  bool load_named(const std::string& name) {
    platform::Regs regs = name_regs(name);
    // Cleared first, so that a carry seen afterwards was set by the load.
    regs.carry = false;
    snd_load_module(regs);
    return regs.carry;
  }
  uint8_t byte_at(uint32_t linear_address) { return machine().read8(linear_address); }
  // The converted cell of channel c at order o, row r.
  uint32_t cell_at(int c, int o, int r) {
    const Module& m = state().module;
    // The map gives the index of a stored column, which several orders may share. A cell holds the
    // note word at offset 0, the sample number at 2 and the parameter at 3.
    return platform::linear(m.column_segment, 0) + COLUMN_BYTES * m.column_maps[c][o] + CELL_BYTES * r;
  }
};

TEST_F(Loader, ReadsSamplesSongAndCells) {
  modfile::Module m = small_module(2);
  // Orders 0 and 2 both play pattern 1, so the cells set below are looked up through either of
  // them.
  m.orders = {1, 0, 1};
  m.restart = 1;
  m.samples[0] = modfile::Sample{"a", std::vector<int8_t>(100, 5), 3, 40, 10, 60};
  m.samples[1].data = {1, 2, 3, 4};
  m.samples[1].volume = 64;
  m.patterns[1].rows[7][2] = modfile::Cell{1, 428, 0x0, 0x00};
  m.patterns[1].rows[8][2] = modfile::Cell{17, 320, 0x3, 0x10};
  std::vector<uint8_t> file = modfile::write(m);
  file[20 + 24] = 0x1A;  // finetune byte of sample 1: above 15
  file[50 + 25] = 99;    // volume of sample 2: above 64
  run([&] {
    ASSERT_FALSE(load(file));
    const SoundState& s = state();
    EXPECT_TRUE(s.module.loaded);
    EXPECT_EQ(s.channel_count, 4);
    EXPECT_EQ(s.song_length, 3);
    EXPECT_EQ(s.restart_order, 1);
    const SampleInfo& a = s.module.samples[0];
    EXPECT_EQ(a.length, 100);
    EXPECT_EQ(a.volume, 40);
    // Only the low four bits of 0x1A are kept.
    EXPECT_EQ(a.finetune, 0x0A);
    EXPECT_EQ(a.loop_start, 10);
    EXPECT_EQ(a.loop_length, 60);
    EXPECT_EQ(byte_at(a.data + 99), 5);
    const SampleInfo& b = s.module.samples[1];
    EXPECT_EQ(b.volume, 64);
    EXPECT_EQ(b.data, a.data + 16 * 7);  // (100 >> 4) + 1 paragraphs after sample 1
    EXPECT_EQ(byte_at(b.data + 3), 4);
    // Period 428 is entry 12 of the table, hence 2 * 12 + 1.
    EXPECT_EQ(machine().read16(cell_at(2, 0, 7)), 25);
    EXPECT_EQ(byte_at(cell_at(2, 0, 7) + 2), 1);
    // Tone portamento keeps the period itself as its target instead of a note code.
    EXPECT_EQ(machine().read16(cell_at(2, 2, 8)), 0x3000 | 320);
    EXPECT_EQ(byte_at(cell_at(2, 2, 8) + 2), 17);
    EXPECT_EQ(byte_at(cell_at(2, 2, 8) + 3), 0x10);
    for (int c = 4; c < 8; ++c) EXPECT_EQ(s.module.column_maps[c][0], 0);
  });
}

// A sample of one word has no length and no memory, and no data is read for it: its two bytes
// become the first two of the next sample.
TEST_F(Loader, OneWordSampleShiftsTheNextSampleData) {
  modfile::Module m = small_module();
  m.samples[0].data = {11, 12};
  m.samples[1].data = std::vector<int8_t>(16, 0);
  for (int i = 0; i < 16; ++i) m.samples[1].data[i] = static_cast<int8_t>(20 + i);
  m.samples[2].data = {30, 31, 32, 33};
  run([&] {
    ASSERT_FALSE(load(modfile::write(m)));
    const auto& samples = state().module.samples;
    EXPECT_EQ(samples[0].length, 0);
    EXPECT_EQ(samples[1].length, 16);
    EXPECT_EQ(samples[2].data, samples[1].data + 32);  // 16 bytes take two paragraphs
    EXPECT_EQ(byte_at(samples[1].data + 0), 11);
    EXPECT_EQ(byte_at(samples[1].data + 1), 12);
    EXPECT_EQ(byte_at(samples[1].data + 2), 20);
    // Sample 2 took 11, 12 and then 20 to 33, so the next unread byte is 34 and sample 3 starts
    // two bytes early as well.
    EXPECT_EQ(byte_at(samples[2].data), 34);
  });
}

// A sample longer than 64 KiB keeps the low 16 bits of its length, and the rest of its data in
// the file is passed over: the samples after it read their own bytes. Exactly 64 KiB keeps
// nothing at all.
TEST_F(Loader, ASampleOver64KiBIsCutAndTheNextSamplesReadTheirOwnData) {
  for (const size_t long_bytes : {size_t{65536 + 200}, size_t{65536}}) {
    modfile::Module m = small_module();
    m.samples[0].data.resize(long_bytes);
    for (size_t i = 0; i < long_bytes; ++i) m.samples[0].data[i] = static_cast<int8_t>(i * 7 + (i >> 8));
    m.samples[1].data = {41, 42, 43, 44, 45, 46};
    m.samples[2].data = {51, 52, 53, 54};
    run([&] {
      ASSERT_FALSE(load(modfile::write(m)));
      const auto& samples = state().module.samples;
      // The cast leaves 200 of 65736 and 0 of 65536, so in the second pass the byte loop below
      // does not run.
      const auto kept = static_cast<uint16_t>(long_bytes);
      EXPECT_EQ(samples[0].length, kept) << long_bytes;
      for (uint16_t i = 0; i < kept; ++i) {
        ASSERT_EQ(byte_at(samples[0].data + i), static_cast<uint8_t>(m.samples[0].data[i])) << long_bytes << " byte " << i;
      }
      for (int i = 0; i < 6; ++i) EXPECT_EQ(byte_at(samples[1].data + i), 41 + i) << long_bytes << " byte " << i;
      EXPECT_EQ(byte_at(samples[2].data), 51) << long_bytes;
      EXPECT_EQ(byte_at(samples[2].data + 1), 52) << long_bytes;
    });
  }
}

TEST_F(Loader, EveryOrderEntryCountsForThePatternsInTheFile) {
  modfile::Module m = small_module(10);
  m.orders = {0, 1, 2, 3};
  make_columns_distinct(m);
  std::vector<uint8_t> file = modfile::write(m);
  // The order table starts at 952 and the song is four orders long, so entry 20 is never played.
  // It still raises the pattern count to ten, which gives the 40 columns of four channels.
  file[952 + 20] = 9;  // past the song's end
  run([&] {
    ASSERT_FALSE(load(file));
    EXPECT_EQ(state().module.column_count, 40);
    // Pattern 9, channel 0: 9 * 4 + 0, as no column repeats an earlier one.
    EXPECT_EQ(state().module.column_maps[0][20], 36);
    // A column is 64 rows of four bytes, or 16 paragraphs, and the block holds the stored columns
    // with nothing to spare.
    EXPECT_EQ(block_paragraphs(state().module.column_segment), 40 * 16);
  });
}

TEST_F(Loader, ColumnsAreStoredOnce) {
  modfile::Module m = small_module(6);
  // Pattern 4 is in no order, yet its columns count below, since the highest entry, 5, makes six
  // patterns.
  m.orders = {0, 1, 2, 5, 3, 5};
  make_columns_distinct(m);
  // Makes channel 2 of pattern 2 equal to channel 2 of pattern 0, the one duplicate among 24
  // columns.
  m.patterns[2].rows[0][2] = m.patterns[0].rows[0][2];
  run([&] {
    ASSERT_FALSE(load(modfile::write(m)));
    const Module& mod = state().module;
    EXPECT_EQ(mod.column_count, 6 * 4 - 1);
    EXPECT_EQ(mod.column_maps[2][2], mod.column_maps[2][0]);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(mod.column_maps[c][3], mod.column_maps[c][5]);
    EXPECT_NE(mod.column_maps[1][2], mod.column_maps[1][0]);
  });
}

TEST_F(Loader, EightChannelSignatures) {
  for (const char* signature : {"8CHN", "FLT8"}) {
    modfile::Module m = small_module();
    m.signature = signature;
    // The last channel of the last row, which is found only if the cells are split eight to a row.
    m.patterns[0].rows[63][7] = modfile::Cell{2, 856, 0xF, 0x06};
    run([&] {
      ASSERT_FALSE(load(modfile::write(m))) << signature;
      EXPECT_EQ(state().channel_count, 8);
      EXPECT_EQ(machine().read16(cell_at(7, 0, 63)), 0xF000 | 1);
      EXPECT_EQ(byte_at(cell_at(7, 0, 63) + 2), 2);
    });
  }
}

TEST_F(Loader, AllOrderEntriesAt255ReadTwoHundredFiftySixPatterns) {
  // The highest entry, 255, calls for 256 patterns, a count that no longer fits in a byte. Their
  // 1024 columns load because only two differ: the empty one, stored first, and channel 0 of the
  // last pattern.
  modfile::Module m = small_module(256);
  m.orders = std::vector<uint8_t>(128, 255);
  m.patterns[255].rows[0][0] = modfile::Cell{0, 0, 0xC, 1};
  run([&] {
    ASSERT_FALSE(load(modfile::write(m)));
    EXPECT_EQ(state().module.column_count, 2);
    EXPECT_EQ(state().module.column_maps[0][127], 1);
  });
}

TEST_F(Loader, TruncatedSampleDataStillLoads) {
  modfile::Module m = small_module();
  m.samples[0].data = std::vector<int8_t>(64, 9);
  std::vector<uint8_t> file = modfile::write(m);
  // The one pattern takes 1024 bytes: 64 rows of four channels, four bytes each. A cut after it is
  // tolerated, unlike the cuts in the header or patterns among the failure cases.
  file.resize(HEADER_BYTES + 1024 + 5);  // five bytes of sample data: the sixth reads as 0
  run([&] {
    ASSERT_FALSE(load(file));
    const SampleInfo& a = state().module.samples[0];
    EXPECT_EQ(byte_at(a.data + 4), 9);
    EXPECT_EQ(byte_at(a.data + 5), 0);
    EXPECT_EQ(byte_at(a.data + 63), 0);
  });
}

struct FailureCase {
  const char* name;
  std::function<std::vector<uint8_t>()> file;  // empty: no file at all
};

// The whole file would be 1084 + 2048 + 50 bytes; size says how many of them remain.
std::vector<uint8_t> cut(size_t size) {
  modfile::Module m = small_module(2);
  m.orders = {0, 1};
  m.samples[0].data = std::vector<int8_t>(50, 1);
  std::vector<uint8_t> file = modfile::write(m);
  file.resize(size);
  return file;
}

class LoadFailure : public Loader, public ::testing::WithParamInterface<FailureCase> {};

// Carry set, the file closed, and memory as it was before the load.
TEST_P(LoadFailure, GivesEverythingBack) {
  const FailureCase& c = GetParam();
  if (c.file) write_file("TEST.MOD", c.file());
  run([&] {
    const auto before = memory_blocks();
    // Uses load_named because load would create the file that the NoFile case needs to be absent.
    EXPECT_TRUE(load_named("TEST.MOD"));
    EXPECT_FALSE(state().module.loaded);
    EXPECT_EQ(memory_blocks(), before);
    // The handle the load used is free again.
    write_file("OTHER", {1, 2});
    platform::Regs regs = name_regs("OTHER");
    // Function 3Dh opens the file named at DS:DX and returns the lowest free handle in AX, so a
    // handle left open by the failed load would show as a higher number.
    regs.set_ah(0x3D);
    platform::int86(0x21, regs);
    EXPECT_FALSE(regs.carry);
    EXPECT_EQ(regs.ax, platform::FIRST_FILE_HANDLE);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadFailure,
    ::testing::Values(
        FailureCase{"NoFile", nullptr}, FailureCase{"EndsInTitle", [] { return cut(10); }},
        FailureCase{"EndsInSampleName", [] { return cut(20 + 30 * 7 + 5); }},
        FailureCase{"EndsInLengthFields", [] { return cut(20 + 30 * 30 + 24); }},
        FailureCase{"EndsInSongLength", [] { return cut(950); }},
        FailureCase{"EndsInOrderTable", [] { return cut(1000); }},
        FailureCase{"EndsInSignature", [] { return cut(1082); }},
        FailureCase{"EndsInLastPattern", [] { return cut(HEADER_BYTES + 2048 - 2); }},
        FailureCase{"UnknownSignature",
                    [] {
                      modfile::Module m = small_module();
                      m.signature = "6CHN";
                      return modfile::write(m);
                    }},
        FailureCase{"MoreThan256Columns",
                    [] {
                      // 65 patterns of four distinct columns make 260. Order 64 is needed for the
                      // last pattern to be counted.
                      modfile::Module m = small_module(65);
                      m.orders = {64};
                      make_columns_distinct(m);
                      return modfile::write(m);
                    }},
        FailureCase{"SamplesBeyondADosRequest",
                    [] {
                      modfile::Module m = small_module();
                      std::vector<uint8_t> file = modfile::write(m);
                      // Sets each sample's length field to 0xFFFF words, 131070 bytes, of which
                      // the low 16 bits are 65534. That takes 4096 paragraphs a sample and 126976
                      // for all 31, more than a 16-bit paragraph count can express.
                      for (int k = 0; k < 31; ++k) file[42 + 30 * k] = file[43 + 30 * k] = 0xFF;
                      return file;
                    }}),
    CaseName{});

TEST_F(Loader, ExactlyTwoHundredFiftySixColumnsFit) {
  modfile::Module m = small_module(64);
  m.orders = {63};
  make_columns_distinct(m);
  run([&] {
    ASSERT_FALSE(load(modfile::write(m)));
    EXPECT_EQ(state().module.column_count, 256);
    // Pattern 63, channel 3: 63 * 4 + 3, the highest index a byte can hold.
    EXPECT_EQ(state().module.column_maps[3][0], 255);
  });
}

class Reader : public sound_test::SoundProgram {};

// Words come from 256-byte blocks; a file of odd length ends with a half word whose high byte is
// 0, and the end, once met, stays.
TEST_F(Reader, ReadsWordsAcrossBlocks) {
  // Two full blocks and three bytes more, so the file ends in the middle of a word: 257 whole
  // words and a half one.
  std::vector<uint8_t> bytes(515);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  write_file("DATA.BIN", bytes);
  run([&] {
    std::memcpy(platform::mem(state().segment, NAME_BUFFER_OFFSET), "DATA.BIN", 9);
    uint16_t error = 0;
    ASSERT_FALSE(open_for_reading(state().segment, NAME_BUFFER_OFFSET, 0, error));
    // The reader is reset after the open and before the first word. From then on read_word returns
    // true only at the end.
    reset_reader();
    std::vector<uint16_t> words;
    uint16_t word = 0;
    while (!read_word(word)) words.push_back(word);
    ASSERT_EQ(words.size(), 258u);
    for (size_t i = 0; i < 257; ++i) EXPECT_EQ(words[i], bytes[2 * i] | (bytes[2 * i + 1] << 8)) << i;
    EXPECT_EQ(words[257], bytes[514]);
    EXPECT_TRUE(read_word(word));
    close_file();
    EXPECT_TRUE(open_for_reading(state().segment, NAME_BUFFER_OFFSET + 4, 0, error));  // ".BIN"
    EXPECT_EQ(error, platform::DOS_FILE_NOT_FOUND);
  });
}

}  // namespace
}  // namespace sound::testing
