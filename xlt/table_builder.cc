#include "xlt/table_builder.h"

#include "xlt/lookalike.h"
#include "xlt/xlt_format.h"

namespace kv::xlt {
namespace {

constexpr std::uint8_t kEndMark = 0x1A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr int kNone = -1;

// The codes a table may change: 0 to 31, then 128 to 255.
bool InTable(std::size_t code) { return code < 32 || code >= 128; }

// The code of `character` in `to` for `code`, if the pair survives. A code
// that neither set defines stays as it is.
int SurvivingCode(const CharacterSet& to, char32_t character, std::size_t code) {
  if (character == kNoCharacter) {
    return to.characters[code] == kNoCharacter ? static_cast<int>(code) : kNone;
  }
  const int found = to.CodeOf(character, static_cast<int>(code));
  if (found == kNone) return kNone;
  return PairSurvives(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(found)) ? found
                                                                                         : kNone;
}

// kLookalike: a stand-in that `to` has, else '?'.
int LookalikeCode(const CharacterSet& to, char32_t character, std::size_t code) {
  if (character != kNoCharacter) {
    for (char32_t stand_in : LookalikesOf(character).choices) {
      if (stand_in == 0) break;
      if (int found = SurvivingCode(to, stand_in, code); found != kNone) return found;
    }
  }
  return static_cast<int>(kNoLookalike);
}

// Gives every code still without a replacement a free code of `to`, one to
// one: its own first, then the lowest free one whose pair survives.
// A code whose counterpart another code has already reached (a set that
// holds one character twice) counts as having none.
BuiltTable::Status FillReversibly(std::array<int, 256>& target, std::uint8_t& failed) {
  std::array<bool, 256> taken{};
  for (std::size_t code = 0; code < 256; ++code) {
    if (!InTable(code)) taken[code] = true;
  }
  for (std::size_t code = 0; code < 256; ++code) {
    if (!InTable(code) || target[code] == kNone) continue;
    const auto replacement = static_cast<std::size_t>(target[code]);
    if (taken[replacement]) {
      target[code] = kNone;
    } else {
      taken[replacement] = true;
    }
  }
  for (std::size_t code = 0; code < 256; ++code) {
    if (target[code] == kNone && !taken[code]) {
      target[code] = static_cast<int>(code);
      taken[code] = true;
    }
  }
  for (std::size_t code = 0; code < 256; ++code) {
    if (target[code] != kNone) continue;
    for (std::size_t free = 0; free < 256 && target[code] == kNone; ++free) {
      if (taken[free] || !InTable(free)) continue;
      if (!PairSurvives(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(free))) continue;
      target[code] = static_cast<int>(free);
      taken[free] = true;
    }
    if (target[code] == kNone) {
      failed = static_cast<std::uint8_t>(code);
      return BuiltTable::Status::kNoFreeCode;
    }
  }
  return BuiltTable::Status::kBuilt;
}

// Settles a code without a counterpart by the policy; kNone leaves it to
// the caller (kFail's refusal, kReversible's free codes).
int Unmatched(const CharacterSet& to, char32_t character, std::size_t code, Policy policy) {
  switch (policy.kind) {
    case Unmapped::kLookalike:
      return LookalikeCode(to, character, code);
    case Unmapped::kSubstitute:
      return policy.substitute;
    case Unmapped::kFail:
      return character == kNoCharacter ? static_cast<int>(kNoLookalike) : kNone;
    case Unmapped::kReversible:
      break;
  }
  return kNone;
}

bool AsciiDiffers(const CharacterSet& from, const CharacterSet& to, std::uint8_t& code) {
  for (std::size_t ascii = 32; ascii < 128; ++ascii) {
    if (from.characters[ascii] == to.characters[ascii]) continue;
    code = static_cast<std::uint8_t>(ascii);
    return true;
  }
  return false;
}

}  // namespace

bool PairSurvives(std::uint8_t code, std::uint8_t replacement) {
  if (code == replacement) return true;
  if (code == kEndMark || replacement == kEndMark) return false;
  return !(code == kCr && replacement == kLf) && !(code == kLf && replacement == kCr);
}

BuiltTable BuildTable(const CharacterSet& from, const CharacterSet& to, Policy policy) {
  using Status = BuiltTable::Status;
  BuiltTable table;
  if (AsciiDiffers(from, to, table.code)) {
    table.status = Status::kAsciiDiffers;
    return table;
  }
  std::array<int, 256> target{};
  std::array<bool, 256> exact{};
  for (std::size_t code = 0; code < 256; ++code) {
    const char32_t character = from.characters[code];
    target[code] = InTable(code) ? SurvivingCode(to, character, code) : static_cast<int>(code);
    exact[code] = target[code] != kNone;
    if (exact[code]) continue;
    target[code] = Unmatched(to, character, code, policy);
    if (target[code] == kNone && policy.kind == Unmapped::kFail) {
      table.status = Status::kUnmapped;
      table.inexact.push_back({static_cast<std::uint8_t>(code), character, 0});
    }
  }
  if (table.status != Status::kBuilt) return table;
  if (policy.kind == Unmapped::kReversible) {
    table.status = FillReversibly(target, table.code);
    if (table.status != Status::kBuilt) return table;
  }
  for (std::size_t code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    table.replacement[code] = static_cast<std::uint8_t>(target[code]);
    if (!PairSurvives(byte, table.replacement[code])) {
      table.status = Status::kUnholdable;
      table.code = byte;
      table.inexact.clear();
      return table;
    }
    if (!exact[code])
      table.inexact.push_back({byte, from.characters[code], table.replacement[code]});
  }
  return table;
}

void WriteBuiltTable(const BuiltTable& table, ByteSink& out) {
  for (std::size_t code = 0; code < 256; ++code) {
    if (!InTable(code) || table.replacement[code] == code) continue;
    WritePair(out, {static_cast<std::uint8_t>(code), table.replacement[code]});
  }
}

}  // namespace kv::xlt
