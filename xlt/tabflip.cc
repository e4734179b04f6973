#include "xlt/tabflip.h"

#include <cstdint>

#include "common/dos_text.h"

namespace kv::xlt {
namespace {

// The reversed pairs are gathered into blocks so that a long table costs one
// sink call per block, not per pair. The size is even: a block holds whole
// pairs.
constexpr std::size_t kBlockSize = 16 * 1024;

// The byte that stands in for a read past the end, and that ends the table
// where a pair would start.
constexpr int kEndMark = static_cast<unsigned char>(kEndOfText);

}  // namespace

void ReverseTable(ByteReader& in, ByteSink& out) {
  std::uint8_t block[kBlockSize];
  std::size_t used = 0;
  auto put = [&](std::uint8_t first, std::uint8_t second) {
    block[used++] = second;
    block[used++] = first;
    if (used == kBlockSize) {
      out.Write(block, used);
      used = 0;
    }
  };
  for (;;) {
    // Pairs that lie whole in the reader's buffer are reversed straight from
    // it, a block at a time.
    const std::uint8_t* bytes = nullptr;
    const std::size_t available = in.Buffered(bytes);
    std::size_t taken = 0;
    bool table_over = false;
    for (; taken + 2 <= available; taken += 2) {
      const std::uint8_t first = bytes[taken];
      const std::uint8_t second = bytes[taken + 1];
      if (first == kEndMark) {
        table_over = true;
        break;
      }
      if (first == kCr && second == kLf) continue;
      put(first, second);
    }
    in.Skip(taken);
    if (table_over) break;
    // A pair split by a refill, or the last byte of the input.
    const int next = in.Peek();
    if (next == ByteReader::kEnd || next == kEndMark) break;
    const int first = in.Get();
    int second = in.Get();
    if (second == ByteReader::kEnd) second = kEndMark;
    if (first == kCr && second == kLf) continue;
    put(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second));
  }
  if (used > 0) out.Write(block, used);
}

}  // namespace kv::xlt
