/*
 * Swaps the byte pairs of a table block by block for as long as no pair in a block needs StepAt(),
 * and stops at the first block that does, so that the caller can take that block pair by pair.
 * PairsNeedingCare() finds such pairs in a ByteBlock and Baseline() uses it. Avx2() makes the same
 * test with 32-byte registers. SwapPlainBlocks() picks one of the two on each call.
 */
#include "xlt/pair_swap.h"

#include "common/io/dos_text.h"
#include "xlt/xlt_format.h"

#if defined(KV_AVX2_ROADS)
#include <immintrin.h>
#endif

namespace kv::xlt {
namespace {

// The CR and LF characters as bytes, so that they compare with the block's bytes.
constexpr auto kCrByte = static_cast<std::uint8_t>(kCr);
constexpr auto kLfByte = static_cast<std::uint8_t>(kLf);

}  // namespace

// The bytes that could start one are looked for first, in one pass: in
// most blocks there are none.
std::uint64_t PairsNeedingCare(const ByteBlock& block) {
  // A cheap first pass: unless a 1A or a CR sits at a pair's first byte, the block has neither an
  // end mark nor a CR LF pair, and the two exact tests below are skipped.
  if ((block.EqualAny(kTableEnd, kCrByte) & kFirstOfPair) == 0) return 0;
  const std::uint64_t end_marks = block.Equal(kTableEnd);
  // Shift binds tighter than &, so the LF mask is moved down one bit, onto the byte before each
  // LF; bit i stays set only where byte i is CR and byte i+1 is LF.
  const std::uint64_t cr_lf = block.Equal(kCrByte) & block.Equal(kLfByte) >> 1;
  // Only a pair's first byte counts: a 1A as a second byte, or a CR LF that straddles two pairs
  // (xx 0D, 0A yy), is swapped like any other.
  return (end_marks | cr_lf) & kFirstOfPair;
}

namespace pair_swap {

// `done` grows only by whole blocks while one remains, so `size - done` cannot wrap; a tail
// shorter than kScanBlock is left to the caller.
std::size_t Baseline(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  for (; size - done >= kScanBlock; done += kScanBlock) {
    const ByteBlock block(in + done);
    if (PairsNeedingCare(block) != 0) break;
    block.StoreSwapped(out + done);
  }
  return done;
}

#if defined(KV_AVX2_ROADS)
// A pair as a 16-bit word has its first byte low: CR LF is 0x0A0D, and a
// pair starts with 1A where its low byte is 1A.
__attribute__((target("avx2"))) std::size_t Avx2(const std::uint8_t* in, std::uint8_t* out,
                                                 std::size_t size) {
  // A 16-bit compare matches whole lanes only, so a CR LF is found only where it fills one pair,
  // as kFirstOfPair does in the baseline.
  const __m256i cr_lf = _mm256_set1_epi16(0x0A0D);
  const __m256i end_mark = _mm256_set1_epi8(static_cast<char>(kTableEnd));
  // Keeps the end-mark result only on each pair's low, first byte; a 1A second byte drops out.
  const __m256i first_bytes = _mm256_set1_epi16(0x00FF);
  // The shuffle works within each 128-bit half, so the indices of the second half start again at
  // 0.
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0,
                                        3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  std::size_t done = 0;
  for (; size - done >= kScanBlock; done += kScanBlock) {
    // Both 32-byte halves of the block are loaded before either is stored, so `out` may lie before
    // `in`.
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done + 32));
    const __m256i pairs_cr_lf =
        _mm256_or_si256(_mm256_cmpeq_epi16(low, cr_lf), _mm256_cmpeq_epi16(high, cr_lf));
    const __m256i end_marks =
        _mm256_or_si256(_mm256_cmpeq_epi8(low, end_mark), _mm256_cmpeq_epi8(high, end_mark));
    const __m256i care = _mm256_or_si256(pairs_cr_lf, _mm256_and_si256(end_marks, first_bytes));
    // A lane that matched sets all its bytes, so a match in either half gives a nonzero mask and
    // the block is left unswapped.
    if (_mm256_movemask_epi8(care) != 0) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), _mm256_shuffle_epi8(low, swap));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done + 32),
                        _mm256_shuffle_epi8(high, swap));
  }
  return done;
}
#endif

}  // namespace pair_swap

std::size_t SwapPlainBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
#if defined(KV_AVX2_ROADS)
  // The AVX2 road runs only where it is compiled in and the processor reports AVX2; otherwise the
  // baseline does.
  if (ProcessorHasAvx2()) return pair_swap::Avx2(in, out, size);
#endif
  return pair_swap::Baseline(in, out, size);
}

}  // namespace kv::xlt
