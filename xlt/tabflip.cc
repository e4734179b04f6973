#include "xlt/tabflip.h"

#include <cstdint>

#include "common/io/byte_scan.h"
#include "common/io/dos_text.h"

namespace kv::xlt {
namespace {

// The byte that stands in for a read past the end, and that ends the table
// where a pair would start.
constexpr std::uint8_t kEndMark = static_cast<std::uint8_t>(kEndOfText);
constexpr auto kCrByte = static_cast<std::uint8_t>(kCr);
constexpr auto kLfByte = static_cast<std::uint8_t>(kLf);

// The pairs of a block that need more than a swap: those that begin with
// the end mark, and CR LF pairs (bit of the pair's first byte).
std::uint64_t PairsNeedingCare(const ByteBlock& block) {
  const std::uint64_t end_marks = block.Equal(kEndMark);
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
    if (first == kEndMark) return false;
    taken += 2;
    if (first == kCrByte && second == kLfByte) return true;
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
    const int first = in.Get();
    if (first == kEndMark) break;
    int second = in.Get();
    if (second == ByteReader::kEnd) second = kEndMark;
    if (first == kCrByte && second == kLfByte) continue;
    const std::uint8_t pair[2] = {static_cast<std::uint8_t>(second),
                                  static_cast<std::uint8_t>(first)};
    out.Write(pair, 2);
    if (out.error() != 0) return Failed(ReverseResult::Status::kWriteFailed, out.error());
  }
  if (in.error() != 0) return Failed(ReverseResult::Status::kReadFailed, in.error());
  return {};
}

}  // namespace kv::xlt
