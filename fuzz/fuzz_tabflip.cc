// XLT -> reversed XLT. The reverse is pairs only, never longer than the input
// plus the one byte an odd end is padded with, never holds the pair 0A 0D
// (its source, CR LF, is dropped), and a table free of the special cases
// comes back unchanged when reversed twice. The reversal gives what the rule
// written plainly gives.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/trickle_source.h"
#include "xlt/tabflip.h"

namespace {

std::string ReverseThrough(std::string_view table, std::size_t step) {
  kv::test::TrickleSource source(table, step);
  kv::ByteReader in(source);
  kv::MemorySink out;
  FUZZ_CHECK(kv::xlt::ReverseTable(in, out).status == kv::xlt::ReverseResult::Status::kOk);
  return out.bytes();
}

// The rule written plainly, a pair at a time: the table ends where no byte
// is left or where a pair would begin with 1A; a read past the end gives 1A;
// CR LF is dropped; every other pair is swapped.
std::string ReversePlainly(std::string_view table) {
  std::string out;
  for (std::size_t at = 0; at < table.size() && table[at] != '\x1A'; at += 2) {
    const char first = table[at];
    const char second = at + 1 < table.size() ? table[at + 1] : '\x1A';
    if (first == '\r' && second == '\n') continue;
    out += second;
    out += first;
  }
  return out;
}

// Through reads of one, an odd number and many bytes: the plain rule's bytes.
std::string Reverse(std::string_view table) {
  const std::string plain = ReversePlainly(table);
  FUZZ_CHECK(ReverseThrough(table, 1) == plain);
  FUZZ_CHECK(ReverseThrough(table, 5) == plain);
  FUZZ_CHECK(ReverseThrough(table, 1 << 20) == plain);
  return plain;
}

// No end mark where a pair starts or ends, no CR LF or LF CR pair, even length.
bool Plain(std::string_view table) {
  if (table.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < table.size(); i += 2) {
    char a = table[i], b = table[i + 1];
    if (a == 0x1A || b == 0x1A) return false;
    if ((a == 0x0D && b == 0x0A) || (a == 0x0A && b == 0x0D)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view table(reinterpret_cast<const char*>(data), size);
  std::string reversed = Reverse(table);
  FUZZ_CHECK(reversed.size() % 2 == 0 && reversed.size() <= size + 1);
  for (std::size_t i = 0; i < reversed.size(); i += 2) {
    FUZZ_CHECK(!(reversed[i] == 0x0A && reversed[i + 1] == 0x0D));
  }
  if (Plain(table)) FUZZ_CHECK(Reverse(reversed) == table);
  return 0;
}
