// A WAV file of 8-bit unsigned PCM, mono or stereo (interleaved left, right), at any rate.
// The sizes in the header follow every write, so a file whose writer was killed is still read
// up to its last full write; close adds the pad byte RIFF wants after an odd-sized chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::host {

constexpr size_t WAV_HEADER_BYTES = 44;

class WavWriter {
 public:
  // `sizes_every`: the header's sizes are brought up to date once this many bytes have come
  // since they last were, for a writer of many small pieces that would otherwise spend more on
  // system calls than on its work; a killed writer's file then states up to that many bytes
  // less than it holds. 0: after every write.
  explicit WavWriter(size_t sizes_every = 0) : sizes_every_(sizes_every) {}
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, uint32_t sample_rate, uint16_t channels);
  bool is_open() const { return file_ != nullptr; }
  bool write(const uint8_t* bytes, size_t count);
  // Appends `value` until the data holds `data_bytes` bytes (nothing when it holds as many).
  bool pad_to(uint64_t data_bytes, uint8_t value);
  // Writes the final sizes (and the pad byte RIFF wants after an odd-sized chunk).
  bool close();

  uint64_t data_bytes() const { return data_bytes_; }
  uint32_t sample_rate() const { return sample_rate_; }
  uint16_t channels() const { return channels_; }

 private:
  std::FILE* file_ = nullptr;
  size_t sizes_every_;
  uint64_t data_bytes_ = 0;
  uint64_t stated_bytes_ = 0;  // what the header says
  uint32_t sample_rate_ = 0;
  uint16_t channels_ = 0;
  bool failed_ = false;
  // The bytes written since the stream last took any: handed to it in pieces of the sizes'
  // interval, not in the writer's own small pieces, whose every fwrite costs more than the copy.
  std::vector<uint8_t> pending_;
  bool write_sizes();
  bool spill();
};

}  // namespace platform::host
