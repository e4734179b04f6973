#include "xlt/tabflip.h"

#include <cstdint>

#include "common/io/byte_scan.h"
#include "common/io/dos_text.h"
#include "xlt/xlt_format.h"

namespace kv::xlt {
namespace {

constexpr auto kCrByte = static_cast<std::uint8_t>(kCr);
constexpr auto kLfByte = static_cast<std::uint8_t>(kLf);

// The pairs of a block that need more than a swap by StepAt(): those that
// end the table and CR LF pairs (bit of the pair's first byte).
std::uint64_t PairsNeedingCare(const ByteBlock& block) {
  const std::uint64_t end_marks = block.Equal(kTableEnd);
  const std::uint64_t cr_lf = block.Equal(kCrByte) & block.Equal(kLfByte) >> 1;
  return (end_marks | cr_lf) & kFirstOfPair;
}

// The pairs of one buffer, reversed where they lie: kept pairs are moved
// down over dropped ones, so that bytes[0, kept) is the output.
struct InPlace {
  std::uint8_t* bytes;
  std::size_t taken = 0;  // bytes read
  std::size_t kept = 0;   // bytes of output, at the front
  bool table_over = false;

  // One pair by the rules; false when it ends the table.
  bool Pair() {
    const std::uint8_t first = bytes[taken];
    const std::uint8_t second = bytes[taken + 1];
    const PairStep step = StepAt(first, second);
    if (step == PairStep::kTableOver) return false;
    taken += 2;
    if (step == PairStep::kDropped) return true;
    bytes[kept++] = second;
    bytes[kept++] = first;
    return true;
  }

  void Run(std::size_t available) {
    // A block at a time while no pair in it needs care; the stores land at
    // or before the bytes just loaded.
    while (available - taken >= kScanBlock) {
      const ByteBlock block(bytes + taken);
      if (PairsNeedingCare(block) == 0) {
        block.StoreSwapped(bytes + kept);
        taken += kScanBlock;
        kept += kScanBlock;
        continue;
      }
      for (const std::size_t end = taken + kScanBlock; taken < end;) {
        if (!Pair()) {
          table_over = true;
          return;
        }
      }
    }
    while (available - taken >= 2) {
      if (!Pair()) {
        table_over = true;
        return;
      }
    }
  }
};

ReverseResult Failed(ReverseResult::Status status, int error) { return {status, error}; }

}  // namespace

ReverseResult ReverseTable(ByteReader& in, ByteSink& out) {
  for (;;) {
    std::uint8_t* bytes = nullptr;
    const std::size_t available = in.Buffered(bytes);
    if (available == 0) break;  // the end of the input, or a failed read
    InPlace pairs{bytes};
    pairs.Run(available);
    if (pairs.kept > 0) out.Write(bytes, pairs.kept);
    in.Skip(pairs.taken);
    if (out.error() != 0) return Failed(ReverseResult::Status::kWriteFailed, out.error());
    if (pairs.table_over) break;
    if (available - pairs.taken == 0) continue;
    // One byte left: a pair split by a refill, or the last byte of the input.
    // Where the table ends nothing after it is read, the second byte either.
    const auto first = static_cast<std::uint8_t>(in.Get());
    if (StepAt(first, kTableEnd) == PairStep::kTableOver) break;
    const int next = in.Get();
    const auto second = next == ByteReader::kEnd ? kTableEnd : static_cast<std::uint8_t>(next);
    if (StepAt(first, second) == PairStep::kDropped) continue;
    const std::uint8_t pair[2] = {second, first};
    out.Write(pair, 2);
    if (out.error() != 0) return Failed(ReverseResult::Status::kWriteFailed, out.error());
  }
  if (in.error() != 0) return Failed(ReverseResult::Status::kReadFailed, in.error());
  return {};
}

}  // namespace kv::xlt
