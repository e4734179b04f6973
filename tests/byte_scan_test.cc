// The scanning primitive: each implementation of the block (the vector one
// where the machine has it, and the plain one) against plain loops, with
// special bytes at every place of a block and around its edges.
#include "common/io/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

std::uint64_t ZeroOrLf(std::uint64_t zero, std::uint64_t lf) { return zero | lf; }

template <typename Block>
std::uint64_t ZeroOrLfOf(const Block& block) {
  return ZeroOrLf(block.Equal(0), block.Equal('\n'));
}

template <typename Block>
void CheckBlocks() {
  // Blocks of random bytes dense in the special ones, and 0xFF and 0x80
  // (which a signed compare would mistake).
  const std::uint8_t pool[] = {0, '\n', '\r', 0x1A, 0x80, 0xFF, 'A', 0x0B, 0xBF, 0xC0, 0x7F};
  unsigned state = 11;
  for (int round = 0; round < 2000; ++round) {
    std::uint8_t bytes[kScanBlock];
    for (std::uint8_t& byte : bytes) {
      state = state * 1103515245u + 12345u;
      byte = pool[(state >> 16) % sizeof pool];
    }
    const Block block(bytes);
    for (std::uint8_t value : pool) {
      std::uint64_t expected = 0;
      for (std::size_t i = 0; i < kScanBlock; ++i) {
        if (bytes[i] == value) expected |= std::uint64_t{1} << i;
      }
      ASSERT_EQ(block.Equal(value), expected) << "value " << int{value};
    }
    std::uint64_t line_stops = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i) {
      const bool stop = bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == 0x1A || bytes[i] == 0;
      if (stop) line_stops |= std::uint64_t{1} << i;
    }
    ASSERT_EQ(block.EqualAny('\r', '\n', '\x1A', '\0'), line_stops);
    ASSERT_EQ(block.EqualAny(std::uint8_t{0x80}), block.Equal(0x80));
    for (std::uint8_t limit : {std::uint8_t{0}, std::uint8_t{0x1A}, std::uint8_t{0x80},
                               std::uint8_t{0xFE}, std::uint8_t{0xFF}}) {
      std::uint64_t at_most = 0;
      for (std::size_t i = 0; i < kScanBlock; ++i) {
        if (bytes[i] <= limit) at_most |= std::uint64_t{1} << i;
      }
      ASSERT_EQ(block.AtMost(limit), at_most) << "limit " << int{limit};
    }
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i) {
      if (bytes[i] >= 0x80) high |= std::uint64_t{1} << i;
    }
    ASSERT_EQ(block.High(), high);
    std::uint64_t continuations = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i) {
      if (bytes[i] >= 0x80 && bytes[i] <= 0xBF) continuations |= std::uint64_t{1} << i;
    }
    ASSERT_EQ(block.Continuations(), continuations);
    std::uint8_t swapped[kScanBlock];
    block.StoreSwapped(swapped);
    for (std::size_t i = 0; i < kScanBlock; ++i) ASSERT_EQ(swapped[i], bytes[i ^ 1]) << i;
  }
}

template <typename Block>
void CheckFindFirst() {
  // Texts of 0 to 200 bytes in a larger buffer, with one stop (LF or zero)
  // at every place or none, decoys (0x0B, 0x8A, 0xFF) here and there and
  // stops after the end; found in place and from a copy of the tail alike.
  for (std::size_t size = 0; size <= 200; ++size) {
    for (std::size_t stop = 0; stop <= size; ++stop) {
      std::vector<std::uint8_t> text(size + 80, 0xAB);
      for (std::size_t i = stop % 7; i < size; i += 7) text[i] = i % 2 ? 0x0B : 0x8A;
      text[size] = 0;  // a stop just past the end is not seen
      if (stop < size) text[stop] = stop % 2 ? '\n' : 0;
      std::size_t expected = 0;
      while (expected < size && text[expected] != 0 && text[expected] != '\n') ++expected;
      for (std::size_t readable : {size, size + 1, size + 63, size + 64, size + 80}) {
        ASSERT_EQ(FindFirst<Block>(text.data(), size, readable, ZeroOrLfOf<Block>), expected)
            << "size " << size << ", stop " << stop << ", readable " << readable;
      }
    }
  }
}

template <typename Lane>
void CheckLanes() {
  const std::uint8_t pool[] = {0, '\n', '\r', 0x80, 0xFF, 'A'};
  unsigned state = 7;
  for (int round = 0; round < 2000; ++round) {
    std::uint8_t bytes[Lane::kLane];
    for (std::uint8_t& byte : bytes) {
      state = state * 1103515245u + 12345u;
      byte = pool[(state >> 16) % sizeof pool];
    }
    std::uint32_t expected = 0;
    for (std::size_t i = 0; i < Lane::kLane; ++i) {
      if (bytes[i] >= 0x80) expected |= std::uint32_t{1} << i;
    }
    ASSERT_EQ(Lane(bytes).High(), expected);
    std::uint32_t zero_or_lf = 0;
    for (std::size_t i = 0; i < Lane::kLane; ++i) {
      if (bytes[i] == 0 || bytes[i] == '\n') zero_or_lf |= std::uint32_t{1} << i;
    }
    ASSERT_EQ(Lane(bytes).EqualAny('\0', '\n'), zero_or_lf);
  }
}

TEST(ByteScan, PlainBlockMatchesAPlainLoop) {
  CheckBlocks<plain::ByteBlock>();
  CheckFindFirst<plain::ByteBlock>();
  CheckLanes<plain::ByteLane>();
}

#if defined(__SSE2__)
TEST(ByteScan, VectorBlockMatchesAPlainLoop) {
  CheckBlocks<sse2::ByteBlock>();
  CheckFindFirst<sse2::ByteBlock>();
  CheckLanes<sse2::ByteLane>();
}
#endif

// Counting one byte value: over every length around the 16- and 64-byte
// steps and past the 63 rounds after which the counts are gathered, in text
// where every byte matches (a count per byte at its highest) and in mixed
// text.
TEST(ByteScan, CountByteMatchesAPlainCount) {
  std::vector<std::uint8_t> mixed(64 * 70 + 40);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = i % 3 == 0 || i % 7 == 0 ? '\n' : 'x';
  std::vector<std::uint8_t> all(mixed.size(), '\n');
  for (const std::vector<std::uint8_t>* text : {&mixed, &all}) {
    std::size_t expected = 0;  // in the first `size` bytes
    for (std::size_t size = 0; size <= text->size(); ++size) {
      if (size > 0 && (*text)[size - 1] == '\n') ++expected;
      ASSERT_EQ(CountByte(text->data(), size, '\n'), expected) << size;
    }
  }
}

}  // namespace
}  // namespace kv
