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
  for (;;) {
    const int next = in.Peek();
    if (next == ByteReader::kEnd || next == kEndMark) break;
    const int first = in.Get();
    int second = in.Get();
    if (second == ByteReader::kEnd) second = kEndMark;
    if (first == kCr && second == kLf) continue;
    block[used++] = static_cast<std::uint8_t>(second);
    block[used++] = static_cast<std::uint8_t>(first);
    if (used == kBlockSize) {
      out.Write(block, used);
      used = 0;
    }
  }
  if (used > 0) out.Write(block, used);
}

}  // namespace kv::xlt
