// Reversing an XLT table (see xlt_format.h): every pair (code, replacement)
// becomes (replacement, code), in the input's order.
//
// The table is read pair by pair, two bytes at a time:
//  - the table ends when no bytes are left, or when the byte that would start
//    the next pair is 0x1A (the DOS end-of-text mark); nothing after it is
//    read. A 0x1A as the second byte of a pair is an ordinary byte;
//  - a read past the last byte gives 0x1A, so an odd last byte xx gives the
//    pair 1A xx;
//  - the pair CR LF (0D 0A) is dropped; every other pair, 0A 0D included, is
//    written swapped.
// Reversing twice therefore does not always give the input back: (xx, 1A)
// becomes (1A, xx), where a second run stops, and (0A, 0D) becomes (0D, 0A),
// which a second run drops.
#ifndef KV_XLT_TABFLIP_H_
#define KV_XLT_TABFLIP_H_

#include <cstddef>

#include "common/io/byte_io.h"

namespace kv::xlt {

// The reader's buffer size the reversal works with: the pairs are swapped
// where they lie in it and written from there. The output file gathers them
// in blocks of its own size, so a full disk is found at the same pair as
// ever.
inline constexpr std::size_t kReverseBufferSize = 64 * 1024;

struct ReverseResult {
  enum class Status {
    kOk,
    kReadFailed,   // reading the table failed (see error)
    kWriteFailed,  // the output refused a write (see error)
  };
  Status status = Status::kOk;
  int error = 0;  // the errno, for a failure
};

// Writes the reverse of the table read from `in` to `out`, changing the
// bytes of `in`'s buffer as it goes. It stops at the first failed write (the
// sink's error()) without reading further; a failed read ends the table like
// the end of the input, and is reported.
[[nodiscard]] ReverseResult ReverseTable(ByteReader& in, ByteSink& out);

}  // namespace kv::xlt

#endif  // KV_XLT_TABFLIP_H_
