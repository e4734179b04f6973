// Sources of bytes for tests of readers: one that hands them out in short
// reads, as a pipe does, and one whose read fails once its bytes are out.
// They stand apart from the test helpers so that the fuzz targets can use
// them too.
#ifndef KV_TESTS_SUPPORT_TRICKLE_SOURCE_H_
#define KV_TESTS_SUPPORT_TRICKLE_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/io/byte_io.h"

namespace kv::test {

// Hands out its bytes at most `step` at a time, so that sequences, records
// and lines are cut across reads: a reader's buffer then holds only part of
// what it asks for, and refills in the middle of it. With `varying`, the
// reads take 1, 2, ... `step` bytes in turn, so that the cuts fall at a
// different place of each record or line.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(std::string_view bytes, std::size_t step, bool varying = false)
      : bytes_(bytes), step_(std::max<std::size_t>(step, 1)), varying_(varying) {}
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

// Hands out its bytes, at most `step` at a time; the read after the last
// byte fails with EIO (5).
class FailsAfter : public ByteSource {
 public:
  explicit FailsAfter(std::string_view bytes, std::size_t step = SIZE_MAX)
      : bytes_(bytes), step_(std::max<std::size_t>(step, 1)) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    if (bytes_.empty()) return -1;
    const std::size_t count = std::min({capacity, bytes_.size(), step_});
    std::copy_n(bytes_.data(), count, buffer);
    bytes_.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
  }
  int error() const override { return 5; }

 private:
  std::string_view bytes_;
  std::size_t step_;
};

}  // namespace kv::test

#endif  // KV_TESTS_SUPPORT_TRICKLE_SOURCE_H_
