#include "xlt/tabflip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/io/byte_scan.h"
#include "xlt/pair_swap.h"
#include "xlt/xlt_format.h"

namespace kv::xlt {
namespace {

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

  // The block at `taken`, which holds a pair that needs care; false where
  // the table ends in it.
  bool CareBlock() {
    const std::size_t start = taken;
    const ByteBlock block(bytes + start);
    std::uint8_t swapped[kScanBlock];
    block.StoreSwapped(swapped);
    std::size_t from = 0;  // the first swapped byte not yet moved down
    for (std::uint64_t care = PairsNeedingCare(block); care != 0; care &= care - 1) {
      const std::size_t at = LowestBit(care);
      std::memcpy(bytes + kept, swapped + from, at - from);
      kept += at - from;
      taken = start + at;
      if (!Pair()) {
        table_over = true;
        return false;
      }
      from = at + 2;
    }
    std::memcpy(bytes + kept, swapped + from, kScanBlock - from);
    kept += kScanBlock - from;
    taken = start + kScanBlock;
    return true;
  }

  // The pairs up to `end`: all of them, or all but a last byte of their
  // own, or those before the end of the table.
  void Run(std::size_t end) {
    // A block at a time; the stores land at or before the bytes just loaded.
    // In a block with pairs that need care, those go by the rules and the
    // swapped pairs between them are moved down to the output.
    while (end - taken >= kScanBlock) {
      const std::size_t swapped = SwapPlainBlocks(bytes + taken, bytes + kept, end - taken);
      taken += swapped;
      kept += swapped;
      if (end - taken < kScanBlock) break;
      if (!CareBlock()) return;
    }
    while (end - taken >= 2) {
      if (!Pair()) {
        table_over = true;
        return;
      }
    }
  }
};

// Hands the reversed bytes to the sink, keeping the account of the blocks
// of kReverseBlock bytes that an output file gathering pieces of output
// would write: one piece for each kReversePiece bytes read, a block sent
// off when the next piece does not fit in it (see tabflip.h).
class Handover {
 public:
  explicit Handover(ByteSink& out) : out_(out) {}

  // Counts a piece of `count` bytes; true when it starts a new block.
  bool StartsBlock(std::size_t count) {
    if (count == 0) return false;
    const bool starts = gathered_ + count > kReverseBlock;
    gathered_ = starts ? count : gathered_ + count;
    return starts;
  }

  void Send(const std::uint8_t* bytes, std::size_t count) {
    if (count > 0) out_.Write(bytes, count);
  }

  int error() const { return out_.error(); }

 private:
  ByteSink& out_;
  std::size_t gathered_ = 0;  // bytes in the block not yet complete
};

// Reverses the `available` bytes of one read and sends them, in one write
// but where a block ends among them. False when a write failed before a
// block that has begun: the failure is due.
bool ReverseRead(InPlace& pairs, std::size_t available, Handover& out) {
  std::size_t sent = 0;  // bytes of pairs.kept sent
  for (std::size_t start = 0; start < available && !pairs.table_over;) {
    const std::size_t end = std::min(start + kReversePiece, available);
    const std::size_t from = pairs.kept;
    pairs.Run(end);
    start = end;
    if (out.StartsBlock(pairs.kept - from)) {
      out.Send(pairs.bytes + sent, from - sent);
      sent = from;
      if (out.error() != 0) return false;
    }
  }
  out.Send(pairs.bytes + sent, pairs.kept - sent);
  return true;
}

ReverseResult Failed(ReverseResult::Status status, int error) { return {status, error}; }

}  // namespace

ReverseResult ReverseTable(ByteReader& in, ByteSink& out) {
  Handover handover(out);
  for (;;) {
    std::uint8_t* bytes = nullptr;
    const std::size_t available = in.Buffered(bytes);
    if (available == 0) break;  // the end of the input, or a failed read
    InPlace pairs{bytes};
    const bool written = ReverseRead(pairs, available, handover);
    in.Skip(pairs.taken);
    if (!written) return Failed(ReverseResult::Status::kWriteFailed, handover.error());
    if (pairs.table_over) break;
    if (available - pairs.taken == 0) continue;
    // One byte left: a pair split by a refill, or the last byte of the input.
    // Where the table ends nothing after it is read, the second byte either.
    const auto first = static_cast<std::uint8_t>(in.Get());
    if (StepAt(first, kTableEnd) == PairStep::kTableOver) break;
    const int next = in.Get();
    const auto second = next == ByteReader::kEnd ? kTableEnd : static_cast<std::uint8_t>(next);
    if (StepAt(first, second) == PairStep::kDropped) continue;
    if (handover.StartsBlock(2) && handover.error() != 0) {
      return Failed(ReverseResult::Status::kWriteFailed, handover.error());
    }
    const std::uint8_t pair[2] = {second, first};
    handover.Send(pair, 2);
  }
  if (in.error() != 0) return Failed(ReverseResult::Status::kReadFailed, in.error());
  return {};
}

}  // namespace kv::xlt
