#include "common/output/early_sync.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kv {

void EarlySync::Grew(int fd, std::uint64_t size) {
  if (!thread_.joinable()) {
    if (size < kStep || start_tried_) return;
    start_tried_ = true;
    // Every signal finds another thread: a flush raises none of its own.
    sigset_t all, saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &saved);
    size_ = size;
    try {
      thread_ = std::thread([this, fd] { Run(fd); });
    } catch (const std::system_error&) {
      // No thread (a limit on them): the final fsync does all the flushing.
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  size_ = size;
  if (size_ - flushed_ >= kStep) grew_.notify_one();
}

void EarlySync::Run(int fd) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    grew_.wait(lock, [this] { return stopping_ || size_ - flushed_ >= kStep; });
    if (size_ - flushed_ < kStep) return;  // stopping, and no flush is due
    flushed_ = size_;
    lock.unlock();
    const int error = ::fdatasync(fd) == 0 ? 0 : errno;
    lock.lock();
    if (error != 0 && error != EINTR) {
      error_ = error;
      return;  // Stop() reports it; there is no point in more flushes
    }
  }
}

int EarlySync::Stop() {
  if (!thread_.joinable()) return error_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  grew_.notify_one();
  thread_.join();
  return error_;
}

}  // namespace kv
