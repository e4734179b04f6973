// Running a conversion over in-memory input through buffers of different
// sizes, for the tests of the readers and conversions.
#ifndef KV_TESTS_SUPPORT_THROUGH_BUFFERS_H_
#define KV_TESTS_SUPPORT_THROUGH_BUFFERS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "common/byte_io.h"

namespace kv::test {

// Small enough that every record, line and look-ahead crosses a refill.
inline constexpr std::size_t kTinyBuffer = 7;
// Large enough that the fast paths work on whole blocks.
inline constexpr std::size_t kLargeBuffer = 64 * 1024;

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
