/*
 * Keeps kBlocks blocks in a ring: the converting thread fills blocks_[filling_] and Hand() queues
 * it, and Run() on the writing thread writes blocks_[next_] in order, then the patches queued
 * behind it. mutex_ and changed_ guard and signal the counters, written_ and the patch lists;
 * error_ is atomic, read by either thread without the lock.
 */
#include "common/output/block_writer.h"

#include <cassert>
#include <system_error>
#include <utility>

namespace kv {

BlockWriter::BlockWriter(WriteFunction write, PatchFunction patch)
    : write_(std::move(write)), patch_(std::move(patch)) {
  // Every block is allocated up front, so Hand() never allocates.
  for (auto& block : blocks_) block.reset(new std::uint8_t[kBlockSize]);
}

BlockWriter::~BlockWriter() { Stop(true); }

void BlockWriter::Start(std::function<void()> on_thread) {
  if (start_tried_) return;
  // Set before trying, so a thread that could not be made is not tried again.
  start_tried_ = true;
  try {
    thread_ = std::thread([this, on_thread = std::move(on_thread)] {
      if (on_thread) on_thread();
      Run();
    });
  } catch (const std::system_error&) {
    // No thread: Hand() writes each block itself, as before Start().
  }
}

// Only the thread that writes stores an error once started; before that,
// only the caller's. Either way the first one stays.
void BlockWriter::WriteBlock(const std::uint8_t* data, std::size_t count) {
  // After a failure later blocks are skipped, yet still counted as written by the callers, so
  // waiters return.
  if (error() != 0 || count == 0) return;
  KeepFirstError(write_(data, count));
}

void BlockWriter::KeepFirstError(int error) {
  int none = 0;
  // The exchange succeeds only from 0, so the first errno stays when both threads fail.
  if (error != 0) error_.compare_exchange_strong(none, error, std::memory_order_acq_rel);
}

void BlockWriter::Patch(std::uint64_t offset, const void* data, std::size_t count) {
  assert(offset + count <= handed_);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queued_ > 0) {
      // The last block handed over: with filling_ at 0 it is block 2. The patch runs once that
      // block, and all before it, is written.
      const int last = (filling_ + kBlocks - 1) % kBlocks;
      patches_[last].push_back({offset, std::vector<std::uint8_t>(bytes, bytes + count)});
      return;
    }
  }
  // Every block is written, and the writing thread waits for the next.
  if (error() == 0) KeepFirstError(patch_(offset, bytes, count));
}

void BlockWriter::ApplyPatches(std::vector<PendingPatch>& patches) {
  for (const PendingPatch& patch : patches) {
    if (error() != 0) break;
    KeepFirstError(patch_(patch.offset, patch.bytes.data(), patch.bytes.size()));
  }
  patches.clear();
}

void BlockWriter::Hand(std::size_t count) {
  assert(count <= kBlockSize);
  handed_ += count;
  // Without a thread the block is written here; written_ still changes under the lock, where
  // WaitWritten reads it.
  if (!started()) {
    WriteBlock(block(), count);
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = handed_;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  sizes_[filling_] = count;
  ++queued_;
  changed_.notify_all();
  // With three blocks queued the caller waits until Run() frees one, so filling_ never moves onto
  // a block still queued.
  changed_.wait(lock, [this] { return queued_ < kBlocks; });
  filling_ = (filling_ + 1) % kBlocks;
}

void BlockWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return queued_ > 0 || stopping_; });
    if (queued_ == 0) return;  // stopping, and nothing left
    const int index = next_;
    const std::size_t count = sizes_[index];
    // Under Cancel() blocks are dropped unwritten but still counted, so Hand() stops waiting. The
    // lock is let go during the write so Hand() and Patch() go on meanwhile.
    if (!discard_) {
      lock.unlock();
      WriteBlock(blocks_[index].get(), count);
      lock.lock();
    }
    // Patches may come while those taken are applied: the block counts as
    // unwritten until none is left.
    while (!patches_[index].empty()) {
      std::vector<PendingPatch> patches = std::move(patches_[index]);
      patches_[index].clear();
      if (discard_) continue;
      lock.unlock();
      ApplyPatches(patches);
      lock.lock();
    }
    // Counted only after its patches, so WaitWritten never reports bytes whose patches are still
    // due.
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
    // Once dropping, always dropping: a Finish() after Cancel() does not write again. After the
    // join started() is false, so a second Stop() returns at once.
    discard_ = discard_ || discard;
    changed_.notify_all();
  }
  thread_.join();
}

}  // namespace kv
