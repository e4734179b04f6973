// Running a conversion over in-memory input through buffers of different
// sizes, for the tests of the readers and conversions.
#ifndef KV_TESTS_SUPPORT_THROUGH_BUFFERS_H_
#define KV_TESTS_SUPPORT_THROUGH_BUFFERS_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/io/byte_io.h"

namespace kv::test {

// Small enough that every record, line and look-ahead crosses a refill.
inline constexpr std::size_t kTinyBuffer = 7;
// Large enough that the fast paths work on whole blocks.
inline constexpr std::size_t kLargeBuffer = 64 * 1024;

// Hands out its bytes at most `step` at a time, as a pipe does, so that
// sequences and lines are cut across reads. With `varying`, the reads take
// 1, 2, ... `step` bytes in turn.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(std::string_view bytes, std::size_t step, bool varying = false)
      : bytes_(bytes), step_(step), varying_(varying) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    taken_ = varying_ ? taken_ % step_ + 1 : step_;
    const std::size_t count = std::min({capacity, taken_, bytes_.size() - offset_});
    std::copy_n(bytes_.data() + offset_, count, buffer);
    offset_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
  bool varying_;
  std::size_t taken_ = 0;
  std::size_t offset_ = 0;
};

// What `read` makes of a reader over `input` with a buffer of `buffer_size`.
template <typename Read>
auto ReadThrough(std::string_view input, std::size_t buffer_size, Read read) {
  MemorySource source(input);
  ByteReader in(source, buffer_size);
  return read(in);
}

// Runs `read` through a tiny and a large buffer and expects the same result
// from both, compared as ToDebugString(result) (found beside the result's
// type). Returns the tiny buffer's result.
template <typename Read>
auto ThroughTinyAndLargeBuffers(std::string_view input, Read read,
                                std::size_t tiny_buffer = kTinyBuffer) {
  auto tiny = ReadThrough(input, tiny_buffer, read);
  auto large = ReadThrough(input, kLargeBuffer, read);
  EXPECT_EQ(ToDebugString(tiny), ToDebugString(large))
      << "buffers of " << tiny_buffer << " and " << kLargeBuffer << " bytes disagree";
  return tiny;
}

}  // namespace kv::test

#endif  // KV_TESTS_SUPPORT_THROUGH_BUFFERS_H_
