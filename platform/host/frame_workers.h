// Writes an export's frames as PNG files on a few worker threads, so that the machine goes on
// while earlier frames are compressed. The queue is bounded: a machine faster than the disk
// waits for a free place instead of holding every frame in memory.
//
// Each file appears under its own name only once whole (written as NAME.part, then renamed),
// so a killed export leaves no half frame. Threads: submit(), failure() and finish() are for
// the one thread that makes the frames.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/rgb_image.h"

namespace platform::host {

class FrameFileWriter {
 public:
  // `workers` 0: one per core, up to a few (more gain nothing against one machine thread).
  explicit FrameFileWriter(int compression, unsigned workers = 0);
  ~FrameFileWriter();
  FrameFileWriter(const FrameFileWriter&) = delete;
  FrameFileWriter& operator=(const FrameFileWriter&) = delete;

  // Queues `image` (taken over: the caller's is left empty) to be written to `path`; waits while
  // the queue is full.
  void submit(std::string path, RgbImage&& image);
  // The first write that failed, or empty. Any thread that found one stops taking frames.
  std::string failure();
  // Writes what is queued, stops the workers; then failure() is final.
  void finish();

 private:
  struct Job {
    std::string path;
    RgbImage image;
  };
  void work();

  const int compression_;
  const size_t capacity_;
  std::mutex lock_;
  std::condition_variable queued_, taken_;
  std::deque<Job> jobs_;
  bool closing_ = false;
  std::string failure_;
  std::vector<std::thread> workers_;
};

}  // namespace platform::host
