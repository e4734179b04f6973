// Writing an output in blocks on a thread of its own, so that the next block
// is converted while the last one goes to the file.
//
// The converting thread fills block() and hands it over with Hand(); it then
// fills another block, waiting only when every block is still being written.
// The writing thread writes the blocks in the order they were handed over,
// through the write function it was given. The first failure is kept: later
// blocks are dropped, and error() and Finish() report it.
//
// Until Start() is called (or where it starts no thread), Hand() writes on
// the caller's thread: a small output that fits one block never needs a
// second thread.
#ifndef KV_COMMON_OUTPUT_BLOCK_WRITER_H_
#define KV_COMMON_OUTPUT_BLOCK_WRITER_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

class BlockWriter {
 public:
  static constexpr std::size_t kBlockSize = 512 * 1024;
  // One block being filled, the others on their way to the file.
  static constexpr int kBlocks = 3;

  // Writes `count` bytes at the end of the output; returns 0 or an errno.
  using WriteFunction = std::function<int(const std::uint8_t* data, std::size_t count)>;

  // Overwrites `count` bytes at `offset`, written before; returns 0 or an errno.
  using PatchFunction =
      std::function<int(std::uint64_t offset, const std::uint8_t* data, std::size_t count)>;

  BlockWriter(WriteFunction write, PatchFunction patch);
  // Drops the blocks not written yet and waits for the one being written.
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Starts the writing thread; `on_thread` runs first on it (to set its
  // signal mask, say). Where the system starts no thread (a limit on
  // processes and threads), the blocks go on being written on the caller's
  // thread. Only the first call does anything.
  void Start(std::function<void()> on_thread);
  bool start_tried() const { return start_tried_; }
  bool started() const { return thread_.joinable(); }

  // The block to fill: kBlockSize bytes.
  std::uint8_t* block() { return blocks_[filling_].get(); }
  // Hands over the first `count` bytes of block(); block() is then another.
  void Hand(std::size_t count);
  // Bytes handed over so far.
  std::uint64_t handed() const { return handed_; }
  // Overwrites bytes handed over before: at once when every block is
  // written, else once the last block handed over is (patches keep their
  // order). The converting thread never waits for it.
  void Patch(std::uint64_t offset, const void* data, std::size_t count);

  // Waits until the first `count` bytes handed over are in the file, or a
  // write failed. Returns 0 or the errno of the first failure.
  [[nodiscard]] int WaitWritten(std::uint64_t count);
  // Waits until everything handed over is written and stops the thread.
  // Returns 0 or the errno of the first failure.
  [[nodiscard]] int Finish();
  // Drops what is not written yet, waits for the write under way and stops
  // the thread.
  void Cancel() { Stop(true); }

  // The errno of the first failed write so far, or 0.
  int error() const { return error_.load(std::memory_order_acquire); }

 private:
  void Run();
  void WriteBlock(const std::uint8_t* data, std::size_t count);
  void Stop(bool discard);
  void KeepFirstError(int error);
  struct PendingPatch {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  void ApplyPatches(std::vector<PendingPatch>& patches);

  WriteFunction write_;
  PatchFunction patch_;
  std::unique_ptr<std::uint8_t[]> blocks_[kBlocks];
  std::size_t sizes_[kBlocks] = {};
  int filling_ = 0;           // the converting thread's block
  std::uint64_t handed_ = 0;  // the converting thread's count
  std::mutex mutex_;          // guards what follows, and error_'s first store
  std::condition_variable changed_;
  std::vector<PendingPatch> patches_[kBlocks];  // applied after each block
  int next_ = 0;                                // the next block to write
  int queued_ = 0;                              // blocks handed over and not written
  std::uint64_t written_ = 0;                   // bytes written (or dropped after a failure)
  bool stopping_ = false;
  bool discard_ = false;
  std::atomic<int> error_{0};
  bool start_tried_ = false;
  std::thread thread_;
};

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_BLOCK_WRITER_H_
