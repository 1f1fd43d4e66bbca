// A WAV file of 8-bit unsigned PCM, mono or stereo (interleaved left, right), at any rate.
// The sizes in the header are written when the file is closed, so it can be filled as the
// bytes arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform::host {

constexpr size_t WAV_HEADER_BYTES = 44;

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, uint32_t sample_rate, uint16_t channels);
  bool is_open() const { return file_ != nullptr; }
  bool write(const uint8_t* bytes, size_t count);
  // Writes the final sizes (and the pad byte RIFF wants after an odd-sized chunk).
  bool close();

  uint64_t data_bytes() const { return data_bytes_; }
  uint32_t sample_rate() const { return sample_rate_; }
  uint16_t channels() const { return channels_; }

 private:
  std::FILE* file_ = nullptr;
  uint64_t data_bytes_ = 0;
  uint32_t sample_rate_ = 0;
  uint16_t channels_ = 0;
  bool failed_ = false;
};

}  // namespace platform::host
