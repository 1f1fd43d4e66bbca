#include "platform/host/frame_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/png_writer.h"

namespace platform::host {

namespace {

// Compression of one frame takes about four times as long as the machine takes to make it:
// a few workers keep up, more only compete with the other programs of the machine.
constexpr unsigned MAX_WORKERS = 6;
constexpr size_t FRAMES_QUEUED_PER_WORKER = 4;

unsigned worker_count(unsigned asked) {
  if (asked > 0) return asked;
  return std::clamp(std::thread::hardware_concurrency(), 1u, MAX_WORKERS);
}

}  // namespace

FrameFileWriter::FrameFileWriter(int compression, unsigned workers)
    : compression_(compression), capacity_(worker_count(workers) * FRAMES_QUEUED_PER_WORKER) {
  const unsigned n = worker_count(workers);
  for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

FrameFileWriter::~FrameFileWriter() { finish(); }

void FrameFileWriter::submit(std::string path, RgbImage&& image) {
  std::unique_lock<std::mutex> lock(lock_);
  taken_.wait(lock, [&] { return jobs_.size() < capacity_ || !failure_.empty(); });
  if (!failure_.empty()) return;
  jobs_.push_back({std::move(path), std::move(image)});
  image = RgbImage{};
  lock.unlock();
  queued_.notify_one();
}

std::string FrameFileWriter::failure() {
  const std::lock_guard<std::mutex> lock(lock_);
  return failure_;
}

void FrameFileWriter::finish() {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    closing_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void FrameFileWriter::work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(lock_);
    queued_.wait(lock, [&] { return !jobs_.empty() || closing_; });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    const bool give_up = !failure_.empty();
    lock.unlock();
    taken_.notify_one();
    if (give_up) continue;
    const std::string part = job.path + ".part";
    if (!write_png(part, job.image, compression_) || std::rename(part.c_str(), job.path.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      lock.lock();
      if (failure_.empty()) failure_ = "cannot write " + job.path + ": " + why;
      lock.unlock();
      taken_.notify_all();
    }
  }
}

}  // namespace platform::host
