/*
 * Writes a stream of fixed-size blocks through `write_`, on a thread of its own once Start() is
 * called. The caller fills block() and calls Hand(). Hand() queues the block in a ring of kBlocks
 * buffers, and Run() on the thread writes them in order. `mutex_` guards the ring indices,
 * `queued_`, `written_` and `stopping_`, and `changed_` wakes both sides. Without Start(), Hand()
 * writes at once on the caller's thread. Finish() drains the queue before joining. The destructor
 * also drains it but discards the blocks still queued.
 */
#include "common/block_writer.h"

#include <cassert>
#include <utility>

namespace kv {

BlockWriter::BlockWriter(WriteFunction write) : write_(std::move(write)) {
  for (auto& block : blocks_) block.reset(new std::uint8_t[kBlockSize]);
}

BlockWriter::~BlockWriter() { Stop(true); }

void BlockWriter::Start(std::function<void()> on_thread) {
  assert(!started() && "BlockWriter::Start is called once");
  thread_ = std::thread([this, on_thread = std::move(on_thread)] {
    if (on_thread) on_thread();
    Run();
  });
}

// Only the thread that writes stores an error once started; before that,
// only the caller's. Either way the first one stays.
void BlockWriter::WriteBlock(const std::uint8_t* data, std::size_t count) {
  // After the first error, later blocks are not written but are still counted as written, so
  // waiters do not hang.
  if (error() != 0 || count == 0) return;
  if (int error = write_(data, count)) {
    int none = 0;
    // The exchange succeeds only while the stored error is still 0, so a later error never
    // replaces the first.
    error_.compare_exchange_strong(none, error, std::memory_order_acq_rel);
  }
}

void BlockWriter::Hand(std::size_t count) {
  assert(count <= kBlockSize);
  handed_ += count;
  if (!started()) {
    WriteBlock(block(), count);
    std::lock_guard<std::mutex> lock(mutex_);
    // Updated under the lock, like the threaded path, so WaitWritten() sees the count.
    written_ = handed_;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  sizes_[filling_] = count;
  ++queued_;
  changed_.notify_all();
  // With every buffer queued, the next slot to fill is the one Run() has yet to write. Waiting
  // here keeps the caller from overwriting it.
  changed_.wait(lock, [this] { return queued_ < kBlocks; });
  filling_ = (filling_ + 1) % kBlocks;
}

void BlockWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Run() returns only when stopping and nothing is queued, so Finish() still writes every block
    // handed before it.
    changed_.wait(lock, [this] { return queued_ > 0 || stopping_; });
    if (queued_ == 0) return;  // stopping, and nothing left
    const int index = next_;
    const std::size_t count = sizes_[index];
    if (!discard_) {
      // The lock is released during the write so Hand() can queue other blocks meanwhile. This
      // block stays counted in `queued_`, so it is not refilled.
      lock.unlock();
      WriteBlock(blocks_[index].get(), count);
      lock.lock();
    }
    written_ += count;
    next_ = (next_ + 1) % kBlocks;
    --queued_;
    changed_.notify_all();
  }
}

int BlockWriter::WaitWritten(std::uint64_t count) {
  assert(count <= handed_);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this, count] { return written_ >= count || error() != 0; });
  return error();
}

int BlockWriter::Finish() {
  Stop(false);
  return error();
}

void BlockWriter::Stop(bool discard) {
  if (!started()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Discarding is sticky: a later Stop(false) cannot undo the destructor's discard.
    discard_ = discard_ || discard;
    changed_.notify_all();
  }
  thread_.join();
}

}  // namespace kv
