// Writes common/charset/charset_tables.cc, the built-in character sets, from
// the system's iconv, so that every build (the Windows one too) writes the
// same tables whatever converter its system has. Run by hand when the list
// below changes, and commit its output:
//
//   build/examples/make_charset_tables > common/charset/charset_tables.cc
//
// tests/charset_tables_test.cc checks the committed tables against iconv.
#include <cstdio>
#include <string>

#include "xlt/system_charset.h"

namespace {

struct Wanted {
  const char* name;     // iconv's name, also the name shown
  int code_page;        // the number a bare number names, or 0
  const char* aliases;  // iconv's other names, as FoldedCharsetName() writes them
  const char* variable;
};

// The common DOS, Windows and Cyrillic sets.
constexpr Wanted kWanted[] = {
    {"CP437", 437, "IBM437 CSPC8CODEPAGE437", "kCp437"},
    {"CP850", 850, "IBM850 CSPC850MULTILINGUAL", "kCp850"},
    {"CP852", 852, "IBM852 CSPCP852", "kCp852"},
    {"CP855", 855, "IBM855 CSIBM855", "kCp855"},
    {"CP866", 866, "IBM866 CSIBM866", "kCp866"},
    {"CP1125", 1125, "RUSCII IBM848", "kCp1125"},
    {"CP1250", 1250, "WINDOWS1250 MSEE", "kCp1250"},
    {"CP1251", 1251, "WINDOWS1251 MSCYRL", "kCp1251"},
    {"CP1252", 1252, "WINDOWS1252 MSANSI", "kCp1252"},
    {"KOI8-R", 0, "KOI8R CSKOI8R", "kKoi8R"},
    {"KOI8-U", 0, "KOI8U", "kKoi8U"},
    {"ISO-8859-5", 0, "ISO88595 ISO88595:1988 ISOIR144 CYRILLIC CSISOLATINCYRILLIC", "kIso8859_5"},
    {"MAC-CYRILLIC", 0, "MACCYRILLIC", "kMacCyrillic"},
};

bool PrintTable(const Wanted& wanted) {
  kv::xlt::CodeCharacters characters{};
  if (kv::xlt::ReadSystemCharset(wanted.name, characters) != kv::xlt::SetLookup::kFound) {
    std::fprintf(stderr, "make_charset_tables: iconv has no single-byte %s\n", wanted.name);
    return false;
  }
  for (unsigned code = 0; code < 128; ++code) {
    if (characters[code] != code) {
      std::fprintf(stderr, "make_charset_tables: %s is not ASCII at %02X\n", wanted.name, code);
      return false;
    }
  }
  std::printf("\n// %s, codes 80 to FF.\nconstexpr char16_t %s[128] = {\n", wanted.name,
              wanted.variable);
  for (unsigned row = 0x80; row < 0x100; row += 8) {
    std::printf("   ");
    for (unsigned code = row; code < row + 8; ++code) {
      const char32_t character = characters[code];
      if (character > 0xFFFE && character != kv::xlt::kNoCharacter) {
        std::fprintf(stderr, "make_charset_tables: %s %02X is beyond U+FFFE\n", wanted.name, code);
        return false;
      }
      std::printf(" 0x%04X,", character == kv::xlt::kNoCharacter ? 0xFFFFu : unsigned{character});
    }
    std::printf("  // %02X\n", row);
  }
  std::printf("};\n");
  return true;
}

}  // namespace

int main() {
  std::printf(
      "// The built-in character sets: written by\n"
      "// examples/make_charset_tables from the system's iconv; do not edit.\n"
      "#include \"common/charset/charset_tables.h\"\n"
      "\n"
      "namespace kv {\n"
      "namespace {\n");
  for (const Wanted& wanted : kWanted) {
    if (!PrintTable(wanted)) return 1;
  }
  std::printf("\n}  // namespace\n\nconst BuiltinCharset kBuiltinCharsets[] = {\n");
  for (const Wanted& wanted : kWanted) {
    std::printf("    {\"%s\", %d, \"%s\", %s},\n", wanted.name, wanted.code_page, wanted.aliases,
                wanted.variable);
  }
  std::printf("};\nconst std::size_t kBuiltinCharsetCount = %zu;\n\n}  // namespace kv\n",
              sizeof kWanted / sizeof kWanted[0]);
  return 0;
}
