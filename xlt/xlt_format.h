// Korvane's XLT translation table: a sequence of pairs and nothing else (no
// header, count or terminator); its length is twice the number of pairs.
//
//   u8 code          the character code to be translated
//   u8 replacement   the code that stands for it after translation
//
// Codes that no pair names are left as they are. Nothing forbids two pairs
// for one code or a pair that maps a code to itself; no tool merges pairs.
#ifndef KV_XLT_XLT_FORMAT_H_
#define KV_XLT_XLT_FORMAT_H_

#include <cstdint>

#include "common/io/byte_io.h"

namespace kv::xlt {

struct XltPair {
  std::uint8_t code = 0;
  std::uint8_t replacement = 0;
};

// How a table is read, the rule that the reversal (tabflip.h) and the
// reports on a table (table_check.h) share. Two bytes at a time:
//  - the table ends when no bytes are left, or when the byte that would
//    start the next pair is 1A (the DOS end-of-text mark); nothing after it
//    is read. A 1A as the second byte of a pair is an ordinary byte;
//  - a read past the last byte gives 1A, so an odd last byte xx is the pair
//    xx 1A;
//  - the pair CR LF (0D 0A) is dropped; every other pair, 0A 0D included,
//    is a pair of the table.
inline constexpr std::uint8_t kTableEnd = 0x1A;

enum class PairStep {
  kPair,       // a pair of the table
  kDropped,    // a CR LF pair, which is not
  kTableOver,  // `first` is 1A: the table ends before it
};

// What the reader makes of the two bytes where a pair starts; `second` is
// kTableEnd where the input has no byte after `first`.
constexpr PairStep StepAt(std::uint8_t first, std::uint8_t second) {
  if (first == kTableEnd) return PairStep::kTableOver;
  if (first == 0x0D && second == 0x0A) return PairStep::kDropped;
  return PairStep::kPair;
}

inline void WritePair(ByteSink& out, XltPair pair) {
  const std::uint8_t bytes[2] = {pair.code, pair.replacement};
  out.Write(bytes, 2);
}

}  // namespace kv::xlt

#endif  // KV_XLT_XLT_FORMAT_H_
