// Flushing a file to the disk on a thread of its own while it is still
// being written, so that the fsync that ends the output has little left to
// wait for.
//
// Starting the writeback early (sync_file_range) is not enough on every
// disk: a disk with a write cache of its own is emptied only by a flush, and
// a flush costs about as much as the bytes it finds there. Flushing while
// the conversion goes on lets that cost overlap the conversion instead of
// coming after it. The thread that appends never waits for a flush; it only
// reports how far the file has grown.
//
// Where the system starts no thread (a limit on the user's processes), the
// flushes are made on the appending thread as the file passes each step.
// The thread has a stack of its own size, whatever the stack limit (which
// sets a thread's default), and blocks every signal but the faults, which
// reach the handlers of exit_signals.h wherever they happen.
//
// A failed flush is kept and reported by Stop(): the system reports a
// writeback error to each open file once, so the final fsync could
// otherwise pass over it.
#ifndef KV_COMMON_OUTPUT_EARLY_SYNC_H_
#define KV_COMMON_OUTPUT_EARLY_SYNC_H_

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kv {

class EarlySync {
 public:
  // A flush is started once this much has been appended since the last;
  // no thread starts for a file smaller than this.
  static constexpr std::uint64_t kStep = 8 * 1024 * 1024;

  EarlySync() = default;
  ~EarlySync() { (void)Stop(); }
  EarlySync(const EarlySync&) = delete;
  EarlySync& operator=(const EarlySync&) = delete;

  // The file open as `fd` now holds `size` bytes. Called by the one thread
  // that appends, with the same descriptor each time.
  void Grew(int fd, std::uint64_t size);

  // Waits for the flushes due (at most one more) and stops the thread; no
  // flush starts after it. Returns the errno of the first failed flush, or 0.
  [[nodiscard]] int Stop();

 private:
  // Starts the thread; false where the system starts none.
  bool Start(int fd, std::uint64_t size);
  void Run();
  static void* RunThread(void* self);
  void FlushHere(int fd, std::uint64_t size);

  std::mutex mutex_;
  std::condition_variable grew_;
  pthread_t thread_{};
  bool running_ = false;       // thread_ is started and not yet joined
  int fd_ = -1;                // the file the thread flushes
  std::uint64_t size_ = 0;     // as last reported by Grew()
  std::uint64_t flushed_ = 0;  // the size at the start of the last flush
  bool stopping_ = false;
  bool start_tried_ = false;  // a thread is started once, if the system lets us
  int error_ = 0;
};

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_EARLY_SYNC_H_
