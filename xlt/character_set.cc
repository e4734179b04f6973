/*
 * Finds a character set of one byte per character by name and fills a CharacterSet with the
 * Unicode character of each of its 256 codes. A name is folded once and compared with each
 * built-in set's own name, the code page it spells and its aliases. The first built-in that
 * matches sets codes 0 to 127 to themselves and takes 128 to 255 from its table. Only when no
 * built-in matches does FindCharacterSet ask the system's converter, first under the name as given
 * and then, for a bare number, under the CP, IBM and WINDOWS- spellings. SetLookupFault turns a
 * failed lookup into a message, and SetOptions::Take reads --from and --to.
 */
#include "xlt/character_set.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "common/charset/charset.h"
#include "common/charset/charset_tables.h"
#include "common/program/command_line.h"

namespace kv::xlt {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The code page number a folded name spells ("1251", "CP1251", "IBM866",
// "WINDOWS1251"), or 0.
int SpelledCodePage(const std::string& folded) {
  // The empty prefix comes first, so a bare number is taken as it is. "CP1251" fails that prefix's
  // digit test, then matches "CP" with 1251. At most five digits, so the number fits an int.
  for (std::string_view prefix : {"", "CP", "IBM", "WINDOWS"}) {
    if (folded.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = folded.substr(prefix.size());
    if (AllDigits(digits) && digits.size() <= 5) return std::atoi(digits.c_str());
  }
  return 0;
}

bool NamesBuiltin(const BuiltinCharset& builtin, const std::string& folded) {
  // Aliases are compared as they are stored, so only an alias already in folded form can match.
  if (folded == FoldedCharsetName(builtin.name)) return true;
  // A code_page of 0 means the set has none, and SpelledCodePage gives 0 for no number, so two
  // zeros never count as a match.
  if (builtin.code_page != 0 && SpelledCodePage(folded) == builtin.code_page) return true;
  std::istringstream aliases(builtin.aliases);
  std::string alias;
  while (aliases >> alias) {
    if (folded == alias) return true;
  }
  return false;
}

void FillFromBuiltin(const BuiltinCharset& builtin, CharacterSet& set) {
  set.name = builtin.name;
  set.code_page = builtin.code_page;
  // The lower 128 codes are always ASCII; only the upper half comes from the table, with
  // kUndefinedHigh turned into kNoCharacter.
  for (char32_t code = 0; code < 128; ++code) set.characters[code] = code;
  for (std::size_t i = 0; i < 128; ++i) {
    const char16_t character = builtin.high[i];
    set.characters[128 + i] = character == kUndefinedHigh ? kNoCharacter : character;
  }
}

}  // namespace

int CharacterSet::CodeOf(char32_t character, int preferred) const {
  // The range check keeps an out-of-range `preferred`, such as the default -1, from indexing; a
  // miss falls back to the lowest matching code.
  if (preferred >= 0 && preferred < 256 &&
      characters[static_cast<std::size_t>(preferred)] == character) {
    return preferred;
  }
  for (std::size_t code = 0; code < 256; ++code) {
    if (characters[code] == character) return static_cast<int>(code);
  }
  return -1;
}

bool FindBuiltinCharacterSet(std::string_view name, CharacterSet& set) {
  const std::string folded = FoldedCharsetName(name);
  // Built-ins are tried in table order and the first match wins.
  for (std::size_t i = 0; i < kBuiltinCharsetCount; ++i) {
    if (NamesBuiltin(kBuiltinCharsets[i], folded)) {
      FillFromBuiltin(kBuiltinCharsets[i], set);
      return true;
    }
  }
  return false;
}

SetLookup FindCharacterSet(std::string_view name, CharacterSet& set) {
  if (name.empty()) return SetLookup::kUnknown;
  if (FindBuiltinCharacterSet(name, set)) return SetLookup::kFound;
  const std::string folded = FoldedCharsetName(name);
  // Worked out before the system names are tried, so a set found as "windows-1251" still gets code
  // page 1251; a name without a number gets 0.
  const int code_page = SpelledCodePage(folded);
  // A bare number is a code page, under the names iconv gives code pages.
  std::string system_name(name);
  // The name as given is tried first. Only a name of digits alone gets the retries: "1251" becomes
  // CP1251, then IBM1251, then WINDOWS-1251, stopping at the first answer that is not kUnknown,
  // kNotSingleByte included.
  SetLookup found = ReadSystemCharset(system_name, set.characters);
  if (found == SetLookup::kUnknown && AllDigits(folded)) {
    for (const char* prefix : {"CP", "IBM", "WINDOWS-"}) {
      system_name = prefix + folded;
      found = ReadSystemCharset(system_name, set.characters);
      if (found != SetLookup::kUnknown) break;
    }
  }
  if (found != SetLookup::kFound) return found;
  // The name shown is the one the converter took, so "1251" appears as CP1251.
  set.name = system_name;
  set.code_page = code_page;
  return SetLookup::kFound;
}

std::string SetLookupFault(std::string_view option, std::string_view name, SetLookup found) {
  switch (found) {
    case SetLookup::kFound:
      break;
    case SetLookup::kUnknown:
      return std::string(option) + std::string(name) + ": unknown character set";
    case SetLookup::kNotSingleByte:
      return std::string(option) + std::string(name) +
             ": not a character set of one byte per character";
  }
  // kFound leaves the switch and gets the empty string.
  return "";
}

bool SetOptions::Take(std::string_view argument, std::string& fault) {
  // Each option is paired with the field its value goes to. A fault still returns true, since the
  // argument was that option, and leaves the field as it was.
  for (const auto& [option, value] : {std::pair{ValueOption{"--from", "NAME"}, &from},
                                      std::pair{ValueOption{"--to", "NAME"}, &to}}) {
    const OptionMatch match = MatchValueOption(argument, option);
    if (!match.matched) continue;
    fault = match.fault;
    if (fault.empty()) *value = match.value;
    return true;
  }
  return false;
}

}  // namespace kv::xlt
