// Running a conversion over in-memory input handed over in large reads and
// in short ones, for the tests of the readers and conversions.
#ifndef KV_TESTS_SUPPORT_THROUGH_BUFFERS_H_
#define KV_TESTS_SUPPORT_THROUGH_BUFFERS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "common/io/byte_io.h"
#include "tests/support/trickle_source.h"

namespace kv::test {

// The longest of the short reads: every record and line of a test straddles
// several of them.
inline constexpr std::size_t kShortReads = 7;
// Large enough that the fast paths work on whole blocks.
inline constexpr std::size_t kLargeBuffer = 64 * 1024;

// What `read` makes of a reader over `input` with a buffer of `buffer_size`.
template <typename Read>
auto ReadThrough(std::string_view input, std::size_t buffer_size, Read read) {
  MemorySource source(input);
  ByteReader in(source, buffer_size);
  return read(in);
}

// What `read` makes of a reader of the usual size over `input` handed over
// in reads of 1, 2, ... `longest_read` bytes in turn.
template <typename Read>
auto ReadTrickling(std::string_view input, std::size_t longest_read, Read read) {
  TrickleSource source(input, longest_read, /*varying=*/true);
  ByteReader in(source);
  return read(in);
}

// Runs `read` over `input` handed over in short reads of 1 to `longest_read`
// bytes, which leave the reader's buffer holding part of a record or line and
// refilling in its middle, and in reads that fill a large buffer, where the
// fast paths find whole records and lines; expects the same result from both,
// compared as ToDebugString(result) (found beside the result's type).
// Returns the short reads' result.
template <typename Read>
auto ThroughTinyAndLargeBuffers(std::string_view input, Read read,
                                std::size_t longest_read = kShortReads) {
  auto trickled = ReadTrickling(input, longest_read, read);
  auto whole = ReadThrough(input, kLargeBuffer, read);
  EXPECT_EQ(ToDebugString(trickled), ToDebugString(whole))
      << "reads of 1 to " << longest_read << " bytes and reads of " << kLargeBuffer
      << " bytes disagree";
  return trickled;
}

}  // namespace kv::test

#endif  // KV_TESTS_SUPPORT_THROUGH_BUFFERS_H_
