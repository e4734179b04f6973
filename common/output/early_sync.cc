#include "common/output/early_sync.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "common/output/exit_signals.h"

namespace kv {
namespace {

// The flushing thread's stack: it needs little, but the stack limit, which
// a thread's default size follows, may be set far lower (ulimit -s 16).
constexpr std::size_t kThreadStack = 256 * 1024;

}  // namespace

void EarlySync::Grew(int fd, std::uint64_t size) {
  if (running_) {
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
  // Every signal finds the converting thread (a flush raises none of its
  // own), but for the faults: blocked, they would end the process without
  // the handler, here while the thread is made, or in the thread itself.
  // The thread's mask is set whole, not added to the caller's: a fault
  // blocked already (inherited at start) is not blocked in the thread.
  sigset_t held, saved;
  sigfillset(&held);
  RemoveFaultSignals(held);
  ::pthread_sigmask(SIG_SETMASK, &held, &saved);
  size_ = size;
  fd_ = fd;
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) == 0) {
    (void)::pthread_attr_setstacksize(
        &attributes, std::max(kThreadStack, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
    // No thread (a limit on them): the flushes are made by FlushHere().
    running_ = ::pthread_create(&thread_, &attributes, &EarlySync::RunThread, this) == 0;
    ::pthread_attr_destroy(&attributes);
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return running_;
}

void* EarlySync::RunThread(void* self) {
  static_cast<EarlySync*>(self)->Run();
  return nullptr;
}

// Without the thread: the same flushes, each waited for where it is due.
void EarlySync::FlushHere(int fd, std::uint64_t size) {
  if (error_ != 0) return;
  flushed_ = size;
  if (::fdatasync(fd) != 0 && errno != EINTR) error_ = errno;
}

void EarlySync::Run() {
  const int fd = fd_;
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
  if (!running_) return error_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  grew_.notify_one();
  ::pthread_join(thread_, nullptr);
  running_ = false;
  return error_;
}

}  // namespace kv
