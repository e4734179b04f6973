// What Tabflip's reverse of an XLT table gives back, for `tabflip --check`
// and `--dump`.
//
// The table is read by the rule that the reversal reads it by (xlt_format.h:
// the pairs end at a 1A that begins a pair, a CR LF pair is dropped, an odd
// last byte xx reads as the pair xx 1A). Its reverse is exact when applying the table and then its
// reverse gives every code back. That fails where:
//  - several codes have one replacement (83 <- 81 A5 C3): its reverse holds
//    several pairs for that code, and at most one can be right;
//  - a replacement is a code that no pair changes: the table keeps it, and
//    its reverse would change it everywhere (43 -> A9 turns every Latin C
//    into the code of (C)); for printable ASCII that ruins plain text;
//  - a pair is lost: bytes after a 1A that begins a pair, a CR LF pair, an
//    odd last byte, a pair xx 1A (its reverse begins with 1A and ends the
//    reversed table there), a pair 0A 0D (its reverse is a CR LF pair).
#ifndef KV_XLT_TABLE_CHECK_H_
#define KV_XLT_TABLE_CHECK_H_

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/io/byte_io.h"
#include "xlt/xlt_format.h"

namespace kv::xlt {

// One step of reading a table.
struct TableEvent {
  enum class Kind {
    kPair,     // `pair`, at `offset`
    kOddByte,  // the last lone byte at `offset`, read as the pair `pair` (xx 1A)
    kCrLf,     // a CR LF pair at `offset`, dropped
    kEndMark,  // a 1A at `offset` that ends the table with `bytes_after` bytes unread
  };
  Kind kind = Kind::kPair;
  std::uint64_t offset = 0;
  XltPair pair;
  std::uint64_t bytes_after = 0;
};

// Reads the table from `in` to its end, handing every step to `visit`. A
// failed read ends the table like the end of the input; see in.error().
void ReadTable(ByteReader& in, const std::function<void(const TableEvent&)>& visit);

// What the reverse of a table keeps and loses.
class ReverseCheck {
 public:
  void Add(const TableEvent& event);

  bool Exact() const;
  // The report, one line per string: the count of pairs, then the three
  // kinds of trouble above, each with its count and its lines, then the
  // verdict.
  std::vector<std::string> Report() const;
  // The same in one line for a warning after a reverse ("3 codes share 1
  // replacement, 2 reversed pairs change printable ASCII"): the counts of
  // the report's sections that are not empty; "" when the reverse is exact.
  std::string Summary() const;

 private:
  std::vector<std::string> SeveralCodesLines(std::size_t& codes) const;
  void KeptCodeLines(bool ascii, std::vector<std::string>& lines, std::size_t& codes) const;

  std::uint64_t pairs_ = 0;
  std::uint64_t pairs_after_end_ = 0;  // read after the pair that ends the reverse
  bool reverse_ended_ = false;
  std::vector<std::string> lost_;
  std::size_t end_line_ = 0;  // in lost_: the pair that ends the reverse
  std::bitset<256> is_code_;
  // given_by_[r][c]: a pair c r, whose reverse is kept, was read.
  std::array<std::bitset<256>, 256> given_by_{};
};

}  // namespace kv::xlt

#endif  // KV_XLT_TABLE_CHECK_H_
