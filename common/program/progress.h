// The progress of a long run, on the status line (status_line.h): once a
// run has read its input for about a second, and a few times a second from
// then on, the share of the input done, a bar and the speed; for an input
// of unknown size (a pipe) the bytes read and the speed. Erased when the
// run is over, or before any other text reaches the terminal.
//
// It is drawn from the input's reads, never from a timer: the clock is
// looked at once per read (a block of 64 KiB while converting), and not at
// all when standard error cannot show a status line.
#ifndef KV_COMMON_PROGRAM_PROGRESS_H_
#define KV_COMMON_PROGRAM_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/io/byte_io.h"

namespace kv {

// The status line for `done` bytes of `total` (nullopt: unknown) read in
// `seconds`, at most `columns` bytes long:
//   " 42% [############----------------] 210.5 MB of 500.0 MB, 118.2 MB/s"
//   "210.5 MB read, 118.2 MB/s"
// The bar gives way first when the columns are few, then the end of the
// line.
std::string ProgressText(std::uint64_t done, std::optional<std::uint64_t> total, double seconds,
                         int columns);

// A source that passes on the bytes of `source` and shows how many have
// come on the status line, when standard error can show one.
class ProgressSource : public ByteSource {
 public:
  // `total`: the bytes `source` holds, or nullopt when it cannot say.
  ProgressSource(ByteSource& source, std::optional<std::uint64_t> total);
  // Erases the status line for good.
  ~ProgressSource() override;
  ProgressSource(const ProgressSource&) = delete;
  ProgressSource& operator=(const ProgressSource&) = delete;

  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    const std::ptrdiff_t got = source_.Read(buffer, capacity);
    if (shown_ && got > 0) Advance(static_cast<std::size_t>(got));
    return got;
  }
  int error() const override { return source_.error(); }

 private:
  using Clock = std::chrono::steady_clock;
  // How long a run goes on before the line is shown, and how often it is
  // redrawn then.
  static constexpr std::chrono::milliseconds kFirstAfter{1000};
  static constexpr std::chrono::milliseconds kRedrawEvery{200};

  void Advance(std::size_t count);

  ByteSource& source_;
  std::optional<std::uint64_t> total_;
  bool shown_ = false;  // standard error can show the line
  std::uint64_t done_ = 0;
  Clock::time_point start_;
  Clock::time_point next_draw_;
};

}  // namespace kv

#endif  // KV_COMMON_PROGRAM_PROGRESS_H_
