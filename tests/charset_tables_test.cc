// The built-in character sets against the system's iconv, and how names
// find them.
#include "common/charset/charset_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/charset/charset.h"
#include "xlt/character_set.h"
#include "xlt/table_builder.h"

namespace kv::xlt {
namespace {

CharacterSet Builtin(std::size_t index) {
  CharacterSet set;
  EXPECT_TRUE(FindBuiltinCharacterSet(kBuiltinCharsets[index].name, set));
  return set;
}

// Every code of every built-in set stands for the character iconv gives it:
// the tables were written from iconv once, and must still be iconv's.
TEST(CharsetTables, EveryCodeIsIconvs) {
  for (std::size_t i = 0; i < kBuiltinCharsetCount; ++i) {
    const CharacterSet builtin = Builtin(i);
    SCOPED_TRACE(builtin.name);
    CodeCharacters system{};
    ASSERT_EQ(ReadSystemCharset(builtin.name, system), SetLookup::kFound);
    for (std::size_t code = 0; code < 256; ++code) {
      EXPECT_EQ(builtin.characters[code], system[code]) << "code " << code;
    }
  }
}

// For every built-in pair of sets, the table translates each code as iconv
// converts it where iconv can, and lists as inexact exactly the codes iconv
// cannot convert.
TEST(CharsetTables, EveryTableAgreesWithIconv) {
  for (std::size_t f = 0; f < kBuiltinCharsetCount; ++f) {
    for (std::size_t t = 0; t < kBuiltinCharsetCount; ++t) {
      const CharacterSet from = Builtin(f);
      const CharacterSet to = Builtin(t);
      SCOPED_TRACE(from.name + " to " + to.name);
      const BuiltTable table = BuildTable(from, to, {});
      ASSERT_EQ(table.status, BuiltTable::Status::kBuilt);
      std::array<bool, 256> inexact{};
      for (const InexactCode& code : table.inexact) inexact[code.code] = true;
      std::unique_ptr<CharsetConverter> iconv = OpenCharsets(from.name, to.name);
      ASSERT_TRUE(iconv);
      for (std::size_t code = 0; code < 256; ++code) {
        std::string out;
        CharsetProblem problem;
        iconv->Convert(std::string(1, static_cast<char>(code)), true, out, problem);
        const bool converted = problem.kind == CharsetProblem::Kind::kNone && out.size() == 1;
        const bool undefined_in_both =
            from.characters[code] == kNoCharacter && to.characters[code] == kNoCharacter;
        if (converted) {
          EXPECT_EQ(table.replacement[code], static_cast<std::uint8_t>(out[0])) << "code " << code;
        }
        EXPECT_EQ(inexact[code], !converted && !undefined_in_both) << "code " << code;
      }
    }
  }
}

TEST(CharsetTables, NamesAsIconvMatchesThem) {
  struct Case {
    const char* name;
    SetLookup found;
    const char* set;  // the name shown
    int code_page;
  } cases[] = {
      {"CP1251", SetLookup::kFound, "CP1251", 1251},
      {"cp1251", SetLookup::kFound, "CP1251", 1251},
      {"windows-1251", SetLookup::kFound, "CP1251", 1251},
      {"1251", SetLookup::kFound, "CP1251", 1251},
      {"IBM866", SetLookup::kFound, "CP866", 866},
      {"866", SetLookup::kFound, "CP866", 866},
      {"ibm437", SetLookup::kFound, "CP437", 437},
      {"RUSCII", SetLookup::kFound, "CP1125", 1125},
      {"koi8-r", SetLookup::kFound, "KOI8-R", 0},
      {"KOI8_U", SetLookup::kFound, "KOI8-U", 0},
      {"ISO_8859-5:1988", SetLookup::kFound, "ISO-8859-5", 0},
      {"cyrillic", SetLookup::kFound, "ISO-8859-5", 0},
      {"MacCyrillic", SetLookup::kFound, "MAC-CYRILLIC", 0},
      {"CP1253", SetLookup::kFound, "CP1253", 1253},  // through iconv
      {"1253", SetLookup::kFound, "CP1253", 1253},
      {"no-such-set", SetLookup::kUnknown, "", 0},
      {"", SetLookup::kUnknown, "", 0},
      {"UTF-8", SetLookup::kNotSingleByte, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterSet set;
    ASSERT_EQ(FindCharacterSet(c.name, set), c.found);
    if (c.found != SetLookup::kFound) continue;
    EXPECT_EQ(set.name, c.set);
    EXPECT_EQ(set.code_page, c.code_page);
  }
}

}  // namespace
}  // namespace kv::xlt
