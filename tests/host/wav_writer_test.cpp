/*
 * Writes WAV files through WavWriter, reads them back from disk and checks the bytes. The
 * parameterized test covers the header and sizes of closed files; the others look at a file while
 * it is still open, at the lag a sizes interval allows, at the order of mixed pieces and at a
 * failed open. Because slurp opens the file separately, it sees only what has really left the
 * writer. The sound is 8-bit, which is why one frame is as many bytes as there are channels.
 */
#include "platform/host/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

using platform::host::WavWriter;

// A file that cannot be opened gives an empty vector, which the size checks then catch.
std::vector<uint8_t> slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  // The top byte is widened to unsigned before the shift, since 80h or more shifted by 24 would
  // run into the sign bit of an int.
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }

struct WavCase {
  uint32_t rate;
  uint16_t channels;
  size_t bytes;
};

class WavWriterTest : public testing::TestWithParam<WavCase> {};

TEST_P(WavWriterTest, HeaderStatesFormatAndSizesPatchedOnClose) {
  const WavCase c = GetParam();
  const auto path = std::filesystem::temp_directory_path() / ("host_wav_" + std::to_string(c.bytes) + ".wav");
  std::vector<uint8_t> pcm(c.bytes);
  // The pattern repeats only after 256 bytes, so a lost or shifted piece shows up.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 7);
  {
    WavWriter w;
    ASSERT_TRUE(w.open(path.string(), c.rate, c.channels));
    // Written in two pieces: the sizes must add up.
    ASSERT_TRUE(w.write(pcm.data(), pcm.size() / 3));
    ASSERT_TRUE(w.write(pcm.data() + pcm.size() / 3, pcm.size() - pcm.size() / 3));
    ASSERT_TRUE(w.close());
  }
  const std::vector<uint8_t> d = slurp(path);
  // RIFF chunks are padded to an even length: 333 bytes of sound take 334 in the file, 378 with
  // the 44-byte header, while the data size still says 333.
  const size_t padded = c.bytes + (c.bytes & 1);
  ASSERT_EQ(d.size(), 44 + padded);
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes.
  EXPECT_EQ(le32(d, 4), d.size() - 8);
  EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(d, 16), 16u);
  EXPECT_EQ(le16(d, 20), 1);  // PCM
  EXPECT_EQ(le16(d, 22), c.channels);
  EXPECT_EQ(le32(d, 24), c.rate);
  EXPECT_EQ(le32(d, 28), c.rate * c.channels);
  EXPECT_EQ(le16(d, 32), c.channels);
  EXPECT_EQ(le16(d, 34), 8);
  EXPECT_EQ(std::string(d.begin() + 36, d.begin() + 40), "data");
  EXPECT_EQ(le32(d, 40), c.bytes);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), d.begin() + 44));
  if (c.bytes & 1) {
    EXPECT_EQ(d.back(), 0);
  }
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavWriterTest,
                         testing::Values(WavCase{22050, 1, 1000}, WavCase{21739, 2, 4444},
                                         WavCase{8000, 1, 333}, WavCase{44100, 2, 0}));

// A writer that is killed never closes: the file must still say how much it holds.
TEST(WavWriter, SizesInTheHeaderFollowEveryWriteAndPadding) {
  const auto path = std::filesystem::temp_directory_path() / "host_wav_unclosed.wav";
  WavWriter w;
  ASSERT_TRUE(w.open(path.string(), 22222, 2));
  const std::vector<uint8_t> pcm(1001, 0x42);
  const struct {
    // Each step builds on the file the earlier ones left, and `data` is the total after it. The
    // first does nothing, so it checks the header straight after open.
    std::function<bool()> step;
    size_t data;
  } steps[] = {
      {[&] { return true; }, 0},
      {[&] { return w.write(pcm.data(), 1000); }, 1000},
      {[&] { return w.write(pcm.data(), 1); }, 1001},
      {[&] { return w.pad_to(4000, 0x80); }, 4000},
      {[&] { return w.pad_to(10, 0x80); }, 4000},  // already longer: nothing added
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(s.step());
    const std::vector<uint8_t> d = slurp(path);
    ASSERT_EQ(d.size(), 44 + s.data);
    EXPECT_EQ(le32(d, 40), s.data);
    // At 1001 bytes the RIFF size is already 36 + 1001 + 1 = 1038, counting a padding byte that
    // the open file does not hold yet.
    EXPECT_EQ(le32(d, 4), 36 + s.data + (s.data & 1));
  }
  const std::vector<uint8_t> d = slurp(path);
  // Offset 1000 is the single byte written by the third step, and the fill of pad_to begins right
  // behind it.
  EXPECT_EQ(d[44 + 1000], 0x42);
  EXPECT_EQ(d[44 + 1001], 0x80);
  EXPECT_EQ(d.back(), 0x80);
  ASSERT_TRUE(w.close());
  std::filesystem::remove(path);
}

// A writer of many small pieces states its sizes once per interval: never more than it holds,
// never more than an interval behind, and all of it once closed.
TEST(WavWriter, SizesEveryIntervalLagByLessThanTheInterval) {
  const auto path = std::filesystem::temp_directory_path() / "host_wav_interval.wav";
  WavWriter w(4096);
  ASSERT_TRUE(w.open(path.string(), 22222, 1));
  const std::vector<uint8_t> pcm(130, 0x42);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(w.write(pcm.data(), pcm.size()));
    const uint32_t stated = le32(slurp(path), 40);
    // The stated size must not exceed what was written, which also keeps the unsigned subtraction
    // below from wrapping.
    EXPECT_LE(stated, w.data_bytes()) << i;
    EXPECT_LT(w.data_bytes() - stated, 4096u) << i;
  }
  ASSERT_TRUE(w.close());
  const std::vector<uint8_t> d = slurp(path);
  // 100 pieces of 130 bytes make 13000, an even number, so no padding byte follows.
  EXPECT_EQ(le32(d, 40), 13000u);
  EXPECT_EQ(d.size(), 44u + 13000u);
  std::filesystem::remove(path);
}

// Pieces small and large, with and without a sizes interval, come out whole and in order: the
// writer gathers small pieces before the stream takes them, and a piece larger than what it
// gathers goes past it, after what it holds.
TEST(WavWriter, PiecesOfEverySizeArriveInOrder) {
  const auto path = std::filesystem::temp_directory_path() / "host_wav_pieces.wav";
  // The pieces add up to 274233 bytes: many times the 4096 interval, but less than the last one of
  // 1 MiB, where close has to bring the sizes up to date. The total is odd, so padding is covered
  // too.
  for (const size_t sizes_every : {size_t{0}, size_t{4096}, size_t{1} << 20}) {
    WavWriter w(sizes_every);
    ASSERT_TRUE(w.open(path.string(), 22222, 1));
    std::vector<uint8_t> expected;
    for (const size_t length : {size_t{130}, size_t{1}, size_t{70000}, size_t{4095}, size_t{200000}, size_t{7}}) {
      std::vector<uint8_t> piece(length);
      // Each piece starts from the count of bytes before it, so pieces that changed places would
      // not match.
      for (size_t i = 0; i < length; ++i) piece[i] = static_cast<uint8_t>(expected.size() + i * 7);
      ASSERT_TRUE(w.write(piece.data(), piece.size()));
      expected.insert(expected.end(), piece.begin(), piece.end());
    }
    ASSERT_TRUE(w.close());
    const std::vector<uint8_t> d = slurp(path);
    ASSERT_EQ(d.size(), 44 + expected.size() + (expected.size() & 1)) << sizes_every;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), d.begin() + 44)) << sizes_every;
    EXPECT_EQ(le32(d, 40), expected.size()) << sizes_every;
  }
  std::filesystem::remove(path);
}

TEST(WavWriter, FailsCleanlyWhereNoFileCanBeMade) {
  WavWriter w;
  EXPECT_FALSE(w.open("/nonexistent-directory/x.wav", 22050, 1));
  // A write after a failed open reports failure as well.
  EXPECT_FALSE(w.write(reinterpret_cast<const uint8_t*>("ab"), 2));
}

}  // namespace
