// Unit tests of the tables built from two character sets: each policy's
// table for CP1251 to CP866 byte for byte, the reversible tables of every
// built-in pair reversed by tabflip, and the refusals.
#include "xlt/table_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "common/charset/charset_tables.h"
#include "common/io/byte_io.h"
#include "tests/support/test_support.h"
#include "tests/xlat_fixtures.h"
#include "xlt/mapforge.h"
#include "xlt/tabflip.h"
#include "xlt/table_check.h"

namespace kv::xlt {
namespace {

using test::Hex;
using test::ToHex;

CharacterSet Set(const char* name) {
  CharacterSet set;
  EXPECT_TRUE(FindBuiltinCharacterSet(name, set)) << name;
  return set;
}

std::string TableBytes(const BuiltTable& table) {
  MemorySink out;
  WriteBuiltTable(table, out);
  return out.bytes();
}

// The pairs of CP1251 to CP866 that every policy shares: the letters, Ё ё
// Є є Ї ї Ў ў, ¤ ° · № and the no-break space.
const std::string kExactPairs =
    "A0 FF A1 F6 A2 F7 A4 FD A8 F0 AA F2 AF F4 B0 F8 B7 FA B8 F1 B9 FC BA F3 BF F5 "
    "C0 80 C1 81 C2 82 C3 83 C4 84 C5 85 C6 86 C7 87 C8 88 C9 89 CA 8A CB 8B CC 8C CD 8D CE 8E "
    "CF 8F D0 90 D1 91 D2 92 D3 93 D4 94 D5 95 D6 96 D7 97 D8 98 D9 99 DA 9A DB 9B DC 9C DD 9D "
    "DE 9E DF 9F E0 A0 E1 A1 E2 A2 E3 A3 E4 A4 E5 A5 E6 A6 E7 A7 E8 A8 E9 A9 EA AA EB AB EC AC "
    "ED AD EE AE EF AF F0 E0 F1 E1 F2 E2 F3 E3 F4 E4 F5 E5 F6 E6 F7 E7 F8 E8 F9 E9 FA EA FB EB "
    "FC EC FD ED FE EE FF EF";

// The table of `pairs` merged with kExactPairs, ascending by code.
std::string WithExactPairs(const std::string& pairs) {
  std::string table(Hex(pairs) + Hex(kExactPairs));
  std::string sorted;
  for (int code = 0; code < 256; ++code) {
    for (std::size_t i = 0; i < table.size(); i += 2) {
      if (static_cast<unsigned char>(table[i]) == code) sorted += table.substr(i, 2);
    }
  }
  return sorted;
}

TEST(TableBuilder, Cp1251ToCp866ByPolicy) {
  const struct Case {
    const char* name;
    Policy policy;
    std::string pairs;  // besides kExactPairs
  } cases[] = {
      {"lookalike",
       {Unmapped::kLookalike, 0},
       "80 3F 81 83 82 2C 83 A3 84 22 85 2E 86 2B 87 2B 88 45 89 25 8A 8B 8B 3C 8C 8D 8D 8A "
       "8E 3F 8F 96 90 3F 91 27 92 27 93 22 94 22 95 F9 96 2D 97 2D 98 3F 99 3F 9A AB 9B 3E "
       "9C AD 9D AA 9E 3F 9F E6 A3 4A A5 83 A6 7C A7 3F A9 43 AB 22 AC 3F AD 2D AE 52 B1 3F "
       "B2 49 B3 69 B4 A3 B5 75 B6 3F BB 22 BC 6A BD 53 BE 73"},
      // The free codes of 866 (shades, box drawing, the other dots) in
      // order; ± ¦ ... keep their own code where 866 has nothing there.
      {"reversible",
       {Unmapped::kReversible, 0},
       "80 B0 81 B7 82 B8 83 B9 84 BA 85 BF 86 C0 87 C1 88 C2 89 C3 8A C4 8B C5 8C C6 8D C7 "
       "8E C8 8F C9 90 CA 91 CB 92 CC 93 CD 94 CE 95 CF 96 D0 97 D1 98 D2 99 D3 9A D4 9B D5 "
       "9C D6 9D D7 9E D8 9F D9 A3 DA A5 DB A6 DC A7 DD A9 DE AB DF AC F9 AD FB AE FE"},
      {"subst=5F",
       {Unmapped::kSubstitute, 0x5F},
       "80 5F 81 5F 82 5F 83 5F 84 5F 85 5F 86 5F 87 5F 88 5F 89 5F 8A 5F 8B 5F 8C 5F 8D 5F "
       "8E 5F 8F 5F 90 5F 91 5F 92 5F 93 5F 94 5F 95 5F 96 5F 97 5F 98 5F 99 5F 9A 5F 9B 5F "
       "9C 5F 9D 5F 9E 5F 9F 5F A3 5F A5 5F A6 5F A7 5F A9 5F AB 5F AC 5F AD 5F AE 5F B1 5F "
       "B2 5F B3 5F B4 5F B5 5F B6 5F BB 5F BC 5F BD 5F BE 5F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltTable table = BuildTable(Set("CP1251"), Set("CP866"), c.policy);
    ASSERT_EQ(table.status, BuiltTable::Status::kBuilt);
    EXPECT_EQ(ToHex(TableBytes(table)), ToHex(WithExactPairs(c.pairs)));
  }
}

// The lookalike table is the bundled XLAT sample's, which was made from its
// own list of stand-ins.
TEST(TableBuilder, LookalikeTableIsTheSamplesTable) {
  const std::string xlat = test::ReadFile(KV_SOURCE_DIR "/examples/xlat866.bin");
  MemorySource source(xlat);
  ByteReader reader(source);
  XlatFile file;
  ASSERT_EQ(ReadXlatFile(reader, xlat.size(), file), ResultCode::kSuccessful);
  MemorySink sample;
  WriteXltTable(file, sample);
  EXPECT_EQ(ToHex(TableBytes(BuildTable(Set("CP1251"), Set("CP866"), {}))), ToHex(sample.bytes()));
}

TEST(TableBuilder, FailListsTheCodesWithoutCounterpart) {
  const BuiltTable table = BuildTable(Set("CP1251"), Set("CP866"), {Unmapped::kFail, 0});
  ASSERT_EQ(table.status, BuiltTable::Status::kUnmapped);
  std::string codes;
  for (const InexactCode& code : table.inexact) codes += static_cast<char>(code.code);
  // All the codes of the lookalike table but 98, which CP1251 leaves undefined.
  EXPECT_EQ(ToHex(codes),
            "80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 96 97 99 9A 9B "
            "9C 9D 9E 9F A3 A5 A6 A7 A9 AB AC AD AE B1 B2 B3 B4 B5 B6 BB BC BD BE");
  EXPECT_EQ(table.inexact.front().character, U'\x0402');  // Ђ
}

TEST(TableBuilder, ASetToItselfIsEmpty) {
  for (Unmapped kind : {Unmapped::kLookalike, Unmapped::kReversible, Unmapped::kFail}) {
    const BuiltTable table = BuildTable(Set("CP1251"), Set("CP1251"), {kind, 0});
    EXPECT_EQ(table.status, BuiltTable::Status::kBuilt);
    EXPECT_EQ(TableBytes(table), "");
    EXPECT_TRUE(table.inexact.empty());
  }
}

std::string Reverse(const std::string& table) {
  MemorySource source(table);
  ByteReader in(source);
  MemorySink out;
  EXPECT_EQ(ReverseTable(in, out).status, ReverseResult::Status::kOk);
  return out.bytes();
}

// What a table does to each code, applied as Korvane applies it: codes no
// pair names stay.
std::array<std::uint8_t, 256> Apply(const std::string& table) {
  std::array<std::uint8_t, 256> result{};
  for (std::size_t code = 0; code < 256; ++code) result[code] = static_cast<std::uint8_t>(code);
  for (std::size_t i = 0; i + 1 < table.size(); i += 2) {
    result[static_cast<unsigned char>(table[i])] = static_cast<std::uint8_t>(table[i + 1]);
  }
  return result;
}

// For every built-in pair of sets, tabflip's reverse of the reversible table
// undoes it on every code, tabflip twice gives the table back, and the check
// calls the reverse exact.
TEST(TableBuilder, ReversibleTablesReverseExactly) {
  for (std::size_t f = 0; f < kBuiltinCharsetCount; ++f) {
    for (std::size_t t = 0; t < kBuiltinCharsetCount; ++t) {
      const CharacterSet from = Set(kBuiltinCharsets[f].name);
      const CharacterSet to = Set(kBuiltinCharsets[t].name);
      SCOPED_TRACE(from.name + " to " + to.name);
      const BuiltTable table = BuildTable(from, to, {Unmapped::kReversible, 0});
      ASSERT_EQ(table.status, BuiltTable::Status::kBuilt);
      const std::string bytes = TableBytes(table);
      const std::string reverse = Reverse(bytes);
      EXPECT_EQ(ToHex(Reverse(reverse)), ToHex(bytes));
      const std::array<std::uint8_t, 256> forth = Apply(bytes);
      const std::array<std::uint8_t, 256> back = Apply(reverse);
      for (std::size_t code = 0; code < 256; ++code) {
        EXPECT_EQ(back[forth[code]], code) << "code " << code;
      }
      MemorySource source(bytes);
      ByteReader reader(source);
      ReverseCheck check;
      ReadTable(reader, [&check](const TableEvent& event) { check.Add(event); });
      EXPECT_TRUE(check.Exact());
    }
  }
}

// A set made up for a case: ASCII, and the given characters from 0x80 on.
CharacterSet MadeUp(const char* name, std::u32string high) {
  CharacterSet set;
  set.name = name;
  for (char32_t code = 0; code < 256; ++code)
    set.characters[code] = code < 128 ? code : kNoCharacter;
  for (std::size_t i = 0; i < high.size(); ++i) set.characters[128 + i] = high[i];
  return set;
}

TEST(TableBuilder, Refusals) {
  CharacterSet dollar = MadeUp("DOLLAR", U"");
  dollar.characters[0x24] = U'\x00A4';  // ¤ where ASCII has $
  CharacterSet end_mark = MadeUp("END", U"");
  end_mark.characters[0x1A] = 0x263A;  // ☺ where the others have the end mark
  // LF's only free code is CR, and the pair 0A 0D is lost in the reverse.
  CharacterSet lf_free = MadeUp("LFFREE", U"\x000A");
  lf_free.characters[0x0A] = 0x0D;
  lf_free.characters[0x0D] = 0x0410;
  const CharacterSet plain = MadeUp("PLAIN", U"\x0410");
  const CharacterSet two = MadeUp("TWO", U"\x0411\x0410");
  const struct Case {
    const char* name;
    const CharacterSet& from;
    const CharacterSet& to;
    Policy policy;
    BuiltTable::Status status;
    int code;
  } cases[] = {
      {"ASCII differs", plain, dollar, {}, BuiltTable::Status::kAsciiDiffers, 0x24},
      {"subst=1A",
       two,
       plain,
       {Unmapped::kSubstitute, 0x1A},
       BuiltTable::Status::kUnholdable,
       0x80},
      {"the end mark changes", end_mark, plain, {}, BuiltTable::Status::kUnholdable, 0x1A},
      {"LF has no free code",
       lf_free,
       plain,
       {Unmapped::kReversible, 0},
       BuiltTable::Status::kNoFreeCode,
       0x0A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltTable table = BuildTable(c.from, c.to, c.policy);
    EXPECT_EQ(table.status, c.status);
    EXPECT_EQ(table.code, c.code);
  }
}

// A counterpart that would make a pair the reading loses counts as none:
// CR to LF becomes '?', and no replacement is 1A.
TEST(TableBuilder, NoPairThatReadingLoses) {
  CharacterSet swapped = MadeUp("SWAPPED", U"");
  swapped.characters[0x0A] = 0x0D;
  swapped.characters[0x0D] = 0x0A;
  const BuiltTable table = BuildTable(swapped, MadeUp("PLAIN", U""), {});
  ASSERT_EQ(table.status, BuiltTable::Status::kBuilt);
  EXPECT_EQ(ToHex(TableBytes(table)), "0A 3F 0D 3F");
  EXPECT_EQ(table.inexact.size(), 2u);
}

// With every code exact, fail builds the table like any policy.
TEST(TableBuilder, FailBuildsAnExactTable) {
  const BuiltTable table = BuildTable(MadeUp("BA", U"\x0411\x0410"), MadeUp("AB", U"\x0410\x0411"),
                                      {Unmapped::kFail, 0});
  EXPECT_EQ(table.status, BuiltTable::Status::kBuilt);
  EXPECT_TRUE(table.inexact.empty());
  EXPECT_EQ(ToHex(TableBytes(table)), "80 81 81 80");
}

// A set that holds a character twice: under reversible the second code
// cannot join the first one's counterpart.
TEST(TableBuilder, ReversibleNeverJoinsTwoCodes) {
  const CharacterSet twice = MadeUp("TWICE", U"A");  // 80 is a second 'A'
  const CharacterSet plain = MadeUp("PLAIN", U"");
  EXPECT_EQ(ToHex(TableBytes(BuildTable(twice, plain, {}))), "80 41");
  const BuiltTable table = BuildTable(twice, plain, {Unmapped::kReversible, 0});
  ASSERT_EQ(table.status, BuiltTable::Status::kBuilt);
  EXPECT_EQ(ToHex(TableBytes(table)), "");  // its own code is free
}

}  // namespace
}  // namespace kv::xlt
