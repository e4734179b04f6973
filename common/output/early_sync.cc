#include "common/output/early_sync.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kv {

void EarlySync::Grew(int fd, std::uint64_t size) {
  if (thread_.joinable()) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_ = size;
    if (size_ - flushed_ >= kStep) grew_.notify_one();
    return;
  }
  if (size - flushed_ < kStep) return;
  if (!start_tried_ && Start(fd, size)) return;
  FlushHere(fd, size);
}

bool EarlySync::Start(int fd, std::uint64_t size) {
  start_tried_ = true;
  // Every signal finds the converting thread: a flush raises none of its own.
  sigset_t all, saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &saved);
  size_ = size;
  try {
    thread_ = std::thread([this, fd] { Run(fd); });
  } catch (const std::system_error&) {
    // No thread (a limit on them): the flushes are made by FlushHere().
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return thread_.joinable();
}

// Without the thread: the same flushes, each waited for where it is due.
void EarlySync::FlushHere(int fd, std::uint64_t size) {
  if (error_ != 0) return;
  flushed_ = size;
  if (::fdatasync(fd) != 0 && errno != EINTR) error_ = errno;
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
