// Scanning bytes 64 at a time: the converters look for a few special bytes
// (line ends, CR, 0x1A, zero) in millions of short lines and values, where a
// call of memchr() for each costs more than the scan itself.
//
// A ByteBlock holds 64 bytes and answers which of them equal a value, as a
// mask with bit i for byte i; masks of several values are or-ed together and
// the first special byte is the lowest bit set. On x86 the block is four SSE2
// registers (SSE2 is the x86-64 baseline: no check at run time is needed);
// elsewhere, in the Windows build, and with KV_PLAIN_SCAN defined, it is a
// plain loop the compiler may vectorise itself. Both are always compiled
// where they can be, so that the tests hold each to the same oracle.
#ifndef KV_COMMON_IO_BYTE_SCAN_H_
#define KV_COMMON_IO_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Builds for x86-64 outside Windows also compile 32-byte loops for
// processors with AVX2 (the tables from UTF-8, the pair swap), chosen at
// run time by ProcessorHasAvx2(); other builds have the baseline alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32) && !defined(KV_PLAIN_SCAN)
#define KV_AVX2_ROADS 1
#endif

namespace kv {

inline constexpr std::size_t kScanBlock = 64;

// Whether this build has the AVX2 loops and this processor runs them.
inline bool ProcessorHasAvx2() {
#if defined(KV_AVX2_ROADS)
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
#else
  return false;
#endif
}

// The masks of the first and the second byte of each pair in a block.
inline constexpr std::uint64_t kFirstOfPair = 0x5555555555555555ull;

namespace plain {

class ByteBlock {
 public:
  explicit ByteBlock(const std::uint8_t* bytes) { std::memcpy(bytes_, bytes, kScanBlock); }
  std::uint64_t Equal(std::uint8_t value) const {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i) {
      mask |= std::uint64_t{bytes_[i] == value} << i;
    }
    return mask;
  }
  // The bytes equal to any of `values`.
  template <typename... Values>
  std::uint64_t EqualAny(Values... values) const {
    return (Equal(static_cast<std::uint8_t>(values)) | ...);
  }
  // The bytes of `value` and below.
  std::uint64_t AtMost(std::uint8_t value) const {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i) {
      mask |= std::uint64_t{bytes_[i] <= value} << i;
    }
    return mask;
  }
  // The bytes outside ASCII (0x80 and up).
  std::uint64_t High() const {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i)
      mask |= static_cast<std::uint64_t>(bytes_[i] >> 7) << i;
    return mask;
  }
  // The bytes that continue a UTF-8 sequence (0x80 to 0xBF).
  std::uint64_t Continuations() const {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kScanBlock; ++i) {
      mask |= std::uint64_t{(bytes_[i] & 0xC0) == 0x80} << i;
    }
    return mask;
  }
  // Stores the block with the two bytes of each pair exchanged.
  void StoreSwapped(std::uint8_t* out) const {
    std::uint8_t swapped[kScanBlock];
    for (std::size_t i = 0; i < kScanBlock; i += 2) {
      swapped[i] = bytes_[i + 1];
      swapped[i + 1] = bytes_[i];
    }
    std::memcpy(out, swapped, kScanBlock);
  }

 private:
  std::uint8_t bytes_[kScanBlock];
};

// Sixteen bytes, for short runs of ASCII, where a whole block would look at
// more bytes than the run has.
class ByteLane {
 public:
  explicit ByteLane(const std::uint8_t* bytes) { std::memcpy(bytes_, bytes, kLane); }
  // The bytes equal to any of `values`.
  template <typename... Values>
  std::uint32_t EqualAny(Values... values) const {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kLane; ++i) {
      mask |= std::uint32_t{((bytes_[i] == static_cast<std::uint8_t>(values)) || ...)} << i;
    }
    return mask;
  }
  // The bytes outside ASCII (0x80 and up).
  std::uint32_t High() const {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kLane; ++i) mask |= static_cast<std::uint32_t>(bytes_[i] >> 7) << i;
    return mask;
  }
  static constexpr std::size_t kLane = 16;

 private:
  std::uint8_t bytes_[kLane];
};

}  // namespace plain

#if defined(__SSE2__)
namespace sse2 {

class ByteBlock {
 public:
  explicit ByteBlock(const std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
      lanes_[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    }
  }
  std::uint64_t Equal(std::uint8_t value) const {
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      const auto bits =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lanes_[i], wanted)));
      mask |= std::uint64_t{bits} << (16 * i);
    }
    return mask;
  }
  // The compares of a lane are joined before its bits are gathered: one
  // gathering per lane whatever the number of values.
  template <typename... Values>
  std::uint64_t EqualAny(Values... values) const {
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i hits = _mm_setzero_si128();
      ((hits = _mm_or_si128(hits,
                            _mm_cmpeq_epi8(lanes_[i], _mm_set1_epi8(static_cast<char>(values))))),
       ...);
      mask |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(hits))} << (16 * i);
    }
    return mask;
  }
  // An unsigned compare: a byte is at most `value` where the smaller of the
  // two is the byte itself.
  std::uint64_t AtMost(std::uint8_t value) const {
    const __m128i limit = _mm_set1_epi8(static_cast<char>(value));
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(lanes_[i], limit), lanes_[i]);
      mask |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(below))} << (16 * i);
    }
    return mask;
  }
  std::uint64_t High() const {
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      mask |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(lanes_[i]))} << (16 * i);
    }
    return mask;
  }
  // 0x80 to 0xBF are the signed bytes below -64.
  std::uint64_t Continuations() const {
    const __m128i limit = _mm_set1_epi8(-64);
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      const auto bits =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(lanes_[i], limit)));
      mask |= std::uint64_t{bits} << (16 * i);
    }
    return mask;
  }
  void StoreSwapped(std::uint8_t* out) const {
    for (int i = 0; i < 4; ++i) {
      const __m128i swapped =
          _mm_or_si128(_mm_slli_epi16(lanes_[i], 8), _mm_srli_epi16(lanes_[i], 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), swapped);
    }
  }

 private:
  __m128i lanes_[4];
};

class ByteLane {
 public:
  explicit ByteLane(const std::uint8_t* bytes)
      : lane_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))) {}
  template <typename... Values>
  std::uint32_t EqualAny(Values... values) const {
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(lane_, _mm_set1_epi8(static_cast<char>(values))))),
     ...);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
  }
  std::uint32_t High() const { return static_cast<std::uint32_t>(_mm_movemask_epi8(lane_)); }
  static constexpr std::size_t kLane = 16;

 private:
  __m128i lane_;
};

}  // namespace sse2
#endif

#if defined(__SSE2__) && !defined(_WIN32) && !defined(KV_PLAIN_SCAN)
using sse2::ByteBlock;
using sse2::ByteLane;
#else
using plain::ByteBlock;
using plain::ByteLane;
#endif

// The index of the lowest bit set in a mask that is not 0.
inline std::size_t LowestBit(std::uint64_t mask) {
  return static_cast<std::size_t>(__builtin_ctzll(mask));
}

// The stops of the last `count` readable bytes, fewer than a block, copied
// into a block of their own: the rare road of BlockStops, kept out of line
// so that the common one stays small enough to inline into every scan.
template <typename Block, typename Stops>
[[gnu::noinline]] std::uint64_t TailStops(const std::uint8_t* bytes, std::size_t count,
                                          Stops stops) {
  std::uint8_t tail[kScanBlock] = {};
  std::memcpy(tail, bytes, count);
  return stops(Block(tail));
}

// The mask `stops` gives for the block of bytes [at, at + kScanBlock) of the
// `size` bytes at `bytes`, bits past `size` cleared. `stops` maps a Block to
// the mask of its stop bytes. `readable` (at least `size`) says how many
// bytes from `bytes` on may be read: a block that reaches past `size` but not
// past `readable` is loaded in place; the last few bytes are copied into a
// block of their own otherwise.
template <typename Block = ByteBlock, typename Stops>
inline std::uint64_t BlockStops(const std::uint8_t* bytes, std::size_t at, std::size_t size,
                                std::size_t readable, Stops stops) {
  std::uint64_t mask = readable - at >= kScanBlock
                           ? stops(Block(bytes + at))
                           : TailStops<Block>(bytes + at, readable - at, stops);
  if (size - at < kScanBlock) mask &= (std::uint64_t{1} << (size - at)) - 1;
  return mask;
}

// The index of the first of the `size` bytes at `bytes` that `stops` marks,
// or `size` when there is none (see BlockStops for `readable`).
template <typename Block = ByteBlock, typename Stops>
std::size_t FindFirst(const std::uint8_t* bytes, std::size_t size, std::size_t readable,
                      Stops stops) {
  for (std::size_t at = 0; at < size; at += kScanBlock) {
    const std::uint64_t mask = BlockStops<Block>(bytes, at, size, readable, stops);
    if (mask != 0) return at + LowestBit(mask);
  }
  return size;
}

// How many of the `size` bytes at `bytes` equal `value`.
inline std::size_t CountByte(const std::uint8_t* bytes, std::size_t size, std::uint8_t value) {
  std::size_t count = 0;
  std::size_t at = 0;
#if defined(__SSE2__) && !defined(_WIN32) && !defined(KV_PLAIN_SCAN)
  // Each byte of `hits` counts its matches (a compare gives -1 per match),
  // four lanes a round, for at most 63 rounds (252 matches), then they are
  // summed.
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
  const auto lane = [&](std::size_t offset) {
    const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
    return _mm_cmpeq_epi8(bytes16, wanted);
  };
  while (size - at >= 16) {
    __m128i hits = _mm_setzero_si128();
    int round = 0;
    for (; round < 63 && size - at >= 64; ++round, at += 64) {
      const __m128i pair1 = _mm_add_epi8(lane(at), lane(at + 16));
      const __m128i pair2 = _mm_add_epi8(lane(at + 32), lane(at + 48));
      hits = _mm_sub_epi8(hits, _mm_add_epi8(pair1, pair2));
    }
    for (; round < 63 && size - at >= 16; ++round, at += 16) {
      hits = _mm_sub_epi8(hits, lane(at));
    }
    const __m128i sums = _mm_sad_epu8(hits, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; at < size; ++at) count += bytes[at] == value;
  return count;
}

}  // namespace kv

#endif  // KV_COMMON_IO_BYTE_SCAN_H_
