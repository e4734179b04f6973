// An XLT table (xlt_format.h) built from two character sets: it translates
// text in `from` into `to`, code by code, for the codes 0 to 31 and 128 to
// 255; the codes 32 to 127 are ASCII in both and never change.
//
// A code whose character `to` also has gets that character's code (its own
// code when `to` has the character there); a code that neither set defines
// stays as it is. A code with no counterpart, or
// that `from` leaves undefined, is settled by the policy:
//  - kLookalike: a stand-in from lookalike.h that `to` has, else '?';
//  - kReversible: one of the codes of `to` that nothing else reaches, one to
//    one, so that the reverse of the table (tabflip) is exact: its own code
//    when that is free, else the free codes in ascending order;
//  - kSubstitute: the one byte given;
//  - kFail: no table; the codes with no counterpart are the result.
//    (A code that `from` leaves undefined holds no text; it gets '?'.)
// A pair that the table would lose when it is read back, or that its reverse
// would lose, is never written: no pair begins with 1A, none ends with 1A
// (its reverse would begin with it), and none is 0D 0A or 0A 0D. A code
// whose counterpart would make such a pair counts as having none.
#ifndef KV_XLT_TABLE_BUILDER_H_
#define KV_XLT_TABLE_BUILDER_H_

#include <array>
#include <cstdint>
#include <vector>

#include "common/io/byte_io.h"
#include "xlt/character_set.h"

namespace kv::xlt {

enum class Unmapped { kLookalike, kReversible, kSubstitute, kFail };

struct Policy {
  Unmapped kind = Unmapped::kLookalike;
  std::uint8_t substitute = '?';  // for kSubstitute
};

// A code that the table does not translate exactly.
struct InexactCode {
  std::uint8_t code = 0;
  char32_t character = kNoCharacter;  // in `from`; kNoCharacter when undefined
  std::uint8_t replacement = 0;
};

struct BuiltTable {
  enum class Status {
    kBuilt,
    kAsciiDiffers,  // the sets differ at `code`, between 32 and 127
    kUnmapped,      // kFail: `inexact` lists the codes with no counterpart
    kNoFreeCode,    // kReversible: no free code can take `code`
    kUnholdable,    // the pair for `code` would be lost on reading
  };
  Status status = Status::kBuilt;
  std::uint8_t code = 0;  // where a refusal arose
  // What each code becomes (the identity for 32 to 127), for kBuilt.
  std::array<std::uint8_t, 256> replacement{};
  // The codes not translated exactly, ascending.
  std::vector<InexactCode> inexact;
};

BuiltTable BuildTable(const CharacterSet& from, const CharacterSet& to, Policy policy);

// Whether the pair (code, replacement) survives a reading of the table and
// of its reverse; a code that stays itself needs no pair and always does.
bool PairSurvives(std::uint8_t code, std::uint8_t replacement);

// Writes the pairs of the codes 0 to 31 and then 128 to 255 that change,
// ascending, as Mapforge writes every table.
void WriteBuiltTable(const BuiltTable& table, ByteSink& out);

}  // namespace kv::xlt

#endif  // KV_XLT_TABLE_BUILDER_H_
