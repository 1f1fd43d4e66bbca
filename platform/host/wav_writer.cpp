#include "platform/host/wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

namespace platform::host {

namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

constexpr size_t PENDING_BYTES = 64 * 1024;

std::array<uint8_t, WAV_HEADER_BYTES> header(uint32_t rate, uint16_t channels, uint32_t data) {
  std::array<uint8_t, WAV_HEADER_BYTES> h{};
  const uint32_t padded = data + (data & 1);
  auto* p = h.data();
  std::copy_n("RIFF", 4, p);
  put32(p + 4, 4 + 8 + 16 + 8 + padded);
  std::copy_n("WAVEfmt ", 8, p + 8);
  put32(p + 16, 16);
  put16(p + 20, 1);  // PCM
  put16(p + 22, channels);
  put32(p + 24, rate);
  put32(p + 28, rate * channels);  // bytes a second: one byte per sample and channel
  put16(p + 32, channels);         // bytes per sample frame
  put16(p + 34, 8);
  std::copy_n("data", 4, p + 36);
  put32(p + 40, data);
  return h;
}

// A RIFF chunk size is 32 bits; a longer recording keeps the largest size it can state.
uint32_t stated_size(uint64_t data_bytes) {
  return data_bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(data_bytes);
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::spill() {
  const bool written = std::fwrite(pending_.data(), 1, pending_.size(), file_) == pending_.size();
  pending_.clear();
  return written;
}

bool WavWriter::write_sizes() {
  if (!spill()) return false;
  const auto h = header(sample_rate_, channels_, stated_size(data_bytes_));
  stated_bytes_ = data_bytes_;
  // Behind the stream's back, at fixed offsets: the stream's own position stays at the end.
  return std::fflush(file_) == 0 && pwrite(fileno(file_), h.data(), h.size(), 0) == static_cast<ssize_t>(h.size());
}

bool WavWriter::open(const std::string& path, uint32_t sample_rate, uint16_t channels) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  // The writer gathers its own pieces: the stream hands each run straight to the system, in one
  // call rather than a buffer's worth and the rest at the flush.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  sample_rate_ = sample_rate;
  channels_ = channels;
  data_bytes_ = stated_bytes_ = 0;
  failed_ = false;
  pending_.clear();
  pending_.reserve(PENDING_BYTES);
  const auto h = header(sample_rate, channels, 0);
  failed_ = std::fwrite(h.data(), 1, h.size(), file_) != h.size() || std::fflush(file_) != 0;
  return !failed_;
}

bool WavWriter::write(const uint8_t* bytes, size_t count) {
  if (!file_) return false;
  if (count == 0) return !failed_;
  if (pending_.size() + count > PENDING_BYTES && !spill()) failed_ = true;
  if (count > PENDING_BYTES) {
    if (std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
  } else {
    pending_.insert(pending_.end(), bytes, bytes + count);
  }
  data_bytes_ += count;
  if (data_bytes_ - stated_bytes_ >= sizes_every_ && !write_sizes()) failed_ = true;
  return !failed_;
}

bool WavWriter::pad_to(uint64_t data_bytes, uint8_t value) {
  if (data_bytes <= data_bytes_) return is_open() && !failed_;
  const std::vector<uint8_t> fill(data_bytes - data_bytes_, value);
  return write(fill.data(), fill.size());
}

bool WavWriter::close() {
  if (!file_) return false;
  failed_ |= !spill();
  const uint32_t data = stated_size(data_bytes_);
  if (data & 1) failed_ |= std::fputc(0, file_) == EOF;
  const auto h = header(sample_rate_, channels_, data);
  failed_ |= std::fseek(file_, 0, SEEK_SET) != 0;
  failed_ |= std::fwrite(h.data(), 1, h.size(), file_) != h.size();
  failed_ |= std::fclose(file_) != 0;
  file_ = nullptr;
  return !failed_;
}

}  // namespace platform::host
