#include "xlt/tabflip.h"

#include <cstdint>
#include <cstring>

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

// Four pairs as one little-endian word: byte 0 is the first code.
std::uint64_t LoadWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

void StoreWord(std::uint8_t* bytes, std::uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  std::memcpy(bytes, &word, sizeof word);
}

// Whether any of the four pairs in `word` may need more than a swap: one
// that begins with 0x1A, or a CR LF pair. (x - 1) & ~x flags every lane of x
// that is zero, and may flag some more: those go the slow way too.
bool MayNeedCare(std::uint64_t word) {
  constexpr std::uint64_t kLowBytes = 0x0001000100010001ull;
  const std::uint64_t end_marks = word ^ (kLowBytes * kEndMark);
  const std::uint64_t cr_lf = word ^ (kLowBytes * (kLf << 8 | kCr));
  const std::uint64_t zero_first_bytes = (end_marks - kLowBytes) & ~end_marks & (kLowBytes * 0x80);
  const std::uint64_t zero_pairs = (cr_lf - kLowBytes) & ~cr_lf & (kLowBytes * 0x8000);
  return (zero_first_bytes | zero_pairs) != 0;
}

// The four pairs of `word`, each with its two bytes exchanged.
std::uint64_t SwapPairs(std::uint64_t word) {
  constexpr std::uint64_t kFirstBytes = 0x00FF00FF00FF00FFull;
  return (word & kFirstBytes) << 8 | (word >> 8 & kFirstBytes);
}

}  // namespace

void ReverseTable(ByteReader& in, ByteSink& out) {
  std::uint8_t block[kBlockSize];
  std::size_t used = 0;
  auto flush_if_full = [&] {
    if (used == kBlockSize) {
      out.Write(block, used);
      used = 0;
    }
  };
  auto put = [&](std::uint8_t first, std::uint8_t second) {
    block[used++] = second;
    block[used++] = first;
    flush_if_full();
  };
  for (;;) {
    // Pairs that lie whole in the reader's buffer are reversed straight from
    // it, a block at a time.
    const std::uint8_t* bytes = nullptr;
    const std::size_t available = in.Buffered(bytes);
    std::size_t taken = 0;
    bool table_over = false;
    for (; taken + 2 <= available; taken += 2) {
      // Four plain pairs at a time while they last.
      if (taken + 8 <= available && used + 8 <= kBlockSize) {
        const std::uint64_t word = LoadWord(bytes + taken);
        if (!MayNeedCare(word)) {
          StoreWord(block + used, SwapPairs(word));
          used += 8;
          flush_if_full();
          taken += 6;  // and 2 more by the loop
          continue;
        }
      }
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
