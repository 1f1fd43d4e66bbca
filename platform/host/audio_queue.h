// The PCM bytes between the machine thread (which pushes what the card played) and the audio
// device's callback thread (which pops): one producer, one consumer, no locks. A push that
// would overfill the queue keeps what fits and drops the rest, so the queue never holds more
// than its capacity.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::host {

class AudioQueue {
 public:
  explicit AudioQueue(size_t capacity) : buffer_(capacity + 1) {}

  size_t capacity() const { return buffer_.size() - 1; }
  size_t size() const {
    const size_t head = head_.load(std::memory_order_acquire), tail = tail_.load(std::memory_order_acquire);
    return head >= tail ? head - tail : head + buffer_.size() - tail;
  }

  // Producer side. Returns how many bytes were taken.
  size_t push(const uint8_t* bytes, size_t count) {
    const size_t room = capacity() - size();
    const size_t n = count < room ? count : room;
    size_t head = head_.load(std::memory_order_relaxed);
    for (size_t i = 0; i < n; ++i) {
      buffer_[head] = bytes[i];
      head = head + 1 == buffer_.size() ? 0 : head + 1;
    }
    head_.store(head, std::memory_order_release);
    return n;
  }

  // Consumer side. Returns how many bytes were copied out.
  size_t pop(uint8_t* out, size_t count) {
    const size_t available = size();
    const size_t n = count < available ? count : available;
    size_t tail = tail_.load(std::memory_order_relaxed);
    for (size_t i = 0; i < n; ++i) {
      out[i] = buffer_[tail];
      tail = tail + 1 == buffer_.size() ? 0 : tail + 1;
    }
    tail_.store(tail, std::memory_order_release);
    return n;
  }

 private:
  std::vector<uint8_t> buffer_;
  std::atomic<size_t> head_{0};  // next byte to write (producer)
  std::atomic<size_t> tail_{0};  // next byte to read (consumer)
};

}  // namespace platform::host
