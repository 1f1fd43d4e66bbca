/*
 * Runs a job queue under one mutex: submit() fills it, the threads in work() empty it, and a
 * condition variable signals each direction. The first error is kept and makes both ends discard:
 * submit() drops new frames, workers throw away queued ones. finish() closes the queue and joins
 * the threads.
 */
#include "platform/host/frame_workers.h"

#include <algorithm>

namespace platform::host {

namespace {

// Compressing a frame takes a few times as long as the machine takes to make it: a few
// workers keep up, more only compete with the machine's other programs.
constexpr unsigned MAX_WORKERS = 6;
constexpr size_t FRAMES_QUEUED_PER_WORKER = 4;

unsigned worker_count(unsigned asked) {
  if (asked > 0) return asked;
  return std::clamp(std::thread::hardware_concurrency(), 1u, MAX_WORKERS);
}

}  // namespace

FrameWorkers::FrameWorkers(Work work, unsigned workers)
    : work_(std::move(work)), capacity_(worker_count(workers) * FRAMES_QUEUED_PER_WORKER) {
  const unsigned n = worker_count(workers);
  // A thread may enter work() before this loop ends; workers_ is declared last, so the lock, queue
  // and flags it uses already exist.
  for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { this->work(); });
}

FrameWorkers::~FrameWorkers() { finish(); }

void FrameWorkers::submit(std::string name, RgbImage&& frame) {
  std::unique_lock<std::mutex> lock(lock_);
  taken_.wait(lock, [&] { return jobs_.size() < capacity_ || !failure_.empty(); });
  if (!failure_.empty()) return;
  jobs_.push_back({std::move(name), std::move(frame)});
  frame = RgbImage{};
  lock.unlock();
  queued_.notify_one();
}

std::string FrameWorkers::failure() {
  const std::lock_guard<std::mutex> lock(lock_);
  return failure_;
}

void FrameWorkers::finish() {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    closing_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : workers_) t.join();
  // With no threads left to join, the destructor's finish() after an explicit one does nothing.
  workers_.clear();
}

void FrameWorkers::work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(lock_);
    queued_.wait(lock, [&] { return !jobs_.empty() || closing_; });
    // Closing alone ends no worker: jobs still queued are taken first.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    const bool given_up = !failure_.empty();
    lock.unlock();
    taken_.notify_one();
    if (given_up) continue;
    std::string error = work_(job.frame, job.name);
    if (error.empty()) continue;
    lock.lock();
    if (failure_.empty()) failure_ = std::move(error);
    lock.unlock();
    taken_.notify_all();
  }
}

}  // namespace platform::host
