// Character sets of one byte per character, found by name: the Unicode
// character that each of the 256 codes stands for.
//
// Names are matched as iconv matches them: letter case, '-' and '_' aside,
// with the CP, IBM and WINDOWS- spellings of a code page, and a bare number
// naming that code page ("1251", "cp866", "IBM866", "windows-1251"). The sets
// of charset_tables.h are built in, so that every build reads them alike;
// any other name goes to the system's converter (system_charset.h).
#ifndef KV_XLT_CHARACTER_SET_H_
#define KV_XLT_CHARACTER_SET_H_

#include <string>
#include <string_view>

#include "xlt/system_charset.h"

namespace kv::xlt {

struct CharacterSet {
  std::string name;   // as messages show it: "CP1251", "KOI8-R"
  int code_page = 0;  // the DOS or Windows code page it is, or 0
  CodeCharacters characters{};

  // The code that stands for `character`: `preferred` when it does, else the
  // lowest that does; -1 when none does.
  int CodeOf(char32_t character, int preferred = -1) const;
};

// Fills `set` from the built-in sets, else from the system's converter.
SetLookup FindCharacterSet(std::string_view name, CharacterSet& set);

// Fills `set` from the built-in sets only; false when none has that name.
bool FindBuiltinCharacterSet(std::string_view name, CharacterSet& set);

// Why `name`, given as `option` ("--from="), names no set FindCharacterSet
// can use: "--from=X: unknown character set"; "" for kFound.
std::string SetLookupFault(std::string_view option, std::string_view name, SetLookup found);

// The two character sets of a command line: --from=NAME and --to=NAME, as
// mapforge and tabflip --dump take them. A value given twice keeps the last.
struct SetOptions {
  std::string from;
  std::string to;

  // True when `argument` is --from or --to: its value is kept, or `fault`
  // says that the '=NAME' is missing. False for any other argument.
  bool Take(std::string_view argument, std::string& fault);
};

}  // namespace kv::xlt

#endif  // KV_XLT_CHARACTER_SET_H_
