// Hands an export's frames to worker threads, so that the machine goes on while earlier frames
// are compressed, scaled or written. The queue is bounded: a machine faster than its workers
// waits for a free place instead of holding every frame in memory. With one worker the frames
// are worked on in the order they came.
//
// Threads: submit(), failure() and finish() are for the one thread that makes the frames.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/rgb_image.h"

namespace platform::host {

class FrameWorkers {
 public:
  // What is done with each frame: `name` is the one it was submitted with; an error message, or
  // empty when it went well. The first error stops the work on later frames.
  using Work = std::function<std::string(const RgbImage& frame, const std::string& name)>;

  // `workers` 0: one per core, up to a few (more gain nothing against one machine thread).
  FrameWorkers(Work work, unsigned workers = 0);
  ~FrameWorkers();
  FrameWorkers(const FrameWorkers&) = delete;
  FrameWorkers& operator=(const FrameWorkers&) = delete;

  // Queues `frame` (taken over: the caller's is left empty); waits while the queue is full.
  void submit(std::string name, RgbImage&& frame);
  // The first work that failed, or empty.
  std::string failure();
  // Works off what is queued and stops the workers; then failure() is final.
  void finish();

 private:
  struct Job {
    std::string name;
    RgbImage frame;
  };
  void work();

  const Work work_;
  const size_t capacity_;
  std::mutex lock_;
  std::condition_variable queued_, taken_;
  std::deque<Job> jobs_;
  bool closing_ = false;
  std::string failure_;
  std::vector<std::thread> workers_;
};

}  // namespace platform::host
