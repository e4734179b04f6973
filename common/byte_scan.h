// Finding the first of a few special bytes in text, eight bytes at a time:
// the listing reader and writer look for line ends, CR, 0x1A and zero bytes
// in millions of short lines, where a call of memchr() for each costs more
// than the scan itself.
#ifndef KV_COMMON_BYTE_SCAN_H_
#define KV_COMMON_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>

namespace kv {

// Of the eight bytes at `bytes`, the index of the first one below `limit`
// (1 to 128), or 8 when there is none. (x - limit in every byte) & ~x has
// the top bit set in the first byte below the limit; later bytes may be
// flagged wrongly by the borrow, earlier ones never.
inline std::size_t FirstByteBelow(const std::uint8_t* bytes, std::uint8_t limit) {
  // Little-endian whatever the host: byte 0 is the lowest.
  const std::uint64_t word = std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8 |
                             std::uint64_t{bytes[2]} << 16 | std::uint64_t{bytes[3]} << 24 |
                             std::uint64_t{bytes[4]} << 32 | std::uint64_t{bytes[5]} << 40 |
                             std::uint64_t{bytes[6]} << 48 | std::uint64_t{bytes[7]} << 56;
  const std::uint64_t low = (word - 0x0101010101010101ull * limit) & ~word & 0x8080808080808080ull;
  return low == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(low)) / 8;
}

// How many of the `size` bytes at `bytes` come before the first one for
// which `is_stop` holds. Every stop byte must lie below `limit`: eight bytes
// at a time that are all at or above it are skipped unseen.
template <typename IsStop>
std::size_t RunBeforeStop(const std::uint8_t* bytes, std::size_t size, std::uint8_t limit,
                          IsStop is_stop) {
  std::size_t run = 0;
  while (run + 8 <= size) {
    const std::size_t low = FirstByteBelow(bytes + run, limit);
    run += low;
    if (low == 8) continue;
    if (is_stop(bytes[run])) return run;
    ++run;  // a low byte that is no stop
  }
  // The last few bytes: the eight that end the text are looked at together
  // when there are eight, and were not all passed already.
  if (run < size && size >= 8) {
    const std::size_t start = size - 8;
    const std::size_t low = start + FirstByteBelow(bytes + start, limit);
    if (low == size) return size;
    if (low >= run) run = low;  // else a low byte already passed: go byte by byte
  }
  while (run < size && !is_stop(bytes[run])) ++run;
  return run;
}

}  // namespace kv

#endif  // KV_COMMON_BYTE_SCAN_H_
