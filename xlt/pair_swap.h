// The reversal's inner loop: the pairs of a table swapped 64 bytes at a
// time while no pair needs more than a swap, the part of the work that
// nearly every byte goes through.
//
// The baseline works on ByteBlock (common/io/byte_scan.h: SSE2 on x86-64,
// a plain loop elsewhere). On x86-64 outside Windows, a processor with
// AVX2 is given a loop of 32-byte registers instead, chosen once at run
// time: it looks at each block in half the instructions. Both are always
// compiled where they can be, so that the tests hold each to the rule.
#ifndef KV_XLT_PAIR_SWAP_H_
#define KV_XLT_PAIR_SWAP_H_

#include <cstddef>
#include <cstdint>

#include "common/io/byte_scan.h"

namespace kv::xlt {

// The pairs of a block that need more than a swap by StepAt()
// (xlt_format.h): those that end the table and CR LF pairs (bit of the
// pair's first byte).
std::uint64_t PairsNeedingCare(const ByteBlock& block);

// Swaps the pairs of the `size` bytes at `in` into `out`, 64 bytes at a
// time, up to the first block with a pair that needs care or the last whole
// block. `out` may lie before `in` in the same buffer (each block is loaded
// before it is stored). Returns the number of bytes swapped, a multiple of
// kScanBlock.
std::size_t SwapPlainBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t size);

// The implementations, for the tests; SwapPlainBlocks() is the one this
// processor runs.
namespace pair_swap {
std::size_t Baseline(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
#if defined(KV_AVX2_ROADS)
std::size_t Avx2(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
#endif
}  // namespace pair_swap

}  // namespace kv::xlt

#endif  // KV_XLT_PAIR_SWAP_H_
