// Reversing an XLT table (see xlt_format.h): every pair (code, replacement)
// becomes (replacement, code), in the input's order.
//
// The table is read by the rule of xlt_format.h (StepAt): it ends at a 1A
// that would start a pair, an odd last byte xx is the pair xx 1A and gives
// 1A xx, and a CR LF pair is dropped; every other pair, 0A 0D included, is
// written swapped. Reversing twice therefore does not always give the input
// back: (xx, 1A) becomes (1A, xx), where a second run stops, and (0A, 0D)
// becomes (0D, 0A), which a second run drops.
#ifndef KV_XLT_TABFLIP_H_
#define KV_XLT_TABFLIP_H_

#include <cstddef>

#include "common/io/byte_io.h"

namespace kv::xlt {

// The reader's buffer size the reversal works with: the pairs are swapped
// where they lie in it and written from there, the reverse of one read in
// one write where it can.
inline constexpr std::size_t kReverseBufferSize = 256 * 1024;

// Where a failed write is reported (see ReverseTable) follows the blocks an
// output file would write if it gathered the reverse of each read of
// kReversePiece bytes into blocks of kReverseBlock bytes, sent off when the
// next piece does not fit, the last at the commit.
inline constexpr std::size_t kReverseBlock = 256 * 1024;
inline constexpr std::size_t kReversePiece = 64 * 1024;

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
// bytes of `in`'s buffer as it goes. The sink should write what it is
// handed at once. A failed write (the sink's error()) is reported once the
// block it falls in (see kReverseBlock) is complete and another begins,
// without reading further; in the last block it is left to the sink (its
// commit reports it). A failed read ends the table like the end of the
// input, and is reported.
[[nodiscard]] ReverseResult ReverseTable(ByteReader& in, ByteSink& out);

}  // namespace kv::xlt

#endif  // KV_XLT_TABFLIP_H_
