/*
 * Builds the code-to-character table of a single-byte set: each of the 256 codes is converted
 * alone to UTF-8, and OnlyCharacter() decodes the result back to one code point.
 */
#include "xlt/system_charset.h"

#include <memory>
#include <string>

#include "common/charset/charset.h"

namespace kv::xlt {
namespace {

// The one character that `utf8` holds, or kNoCharacter.
char32_t OnlyCharacter(const std::string& utf8) {
  if (utf8.empty()) return kNoCharacter;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  // The lead byte gives the length: below 80 one byte, F0 and up four, E0 and up three, else two.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // More or fewer bytes than that one character needs, such as two characters, give kNoCharacter.
  if (utf8.size() != length) return kNoCharacter;
  if (length == 1) return lead;
  // The lead keeps its payload bits (for length 2, 0x7F >> 2 = 0x1F), and each following byte adds
  // six. D0 90 gives 0x10 << 6 | 0x10 = 0x410.
  char32_t character = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    character = character << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
  }
  return character;
}

}  // namespace

SetLookup ReadSystemCharset(std::string_view name, CodeCharacters& characters) {
  std::unique_ptr<CharsetConverter> converter = OpenCharsets(name, "UTF-8");
  if (!converter) return SetLookup::kUnknown;
  for (unsigned code = 0; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    std::string utf8;
    CharsetProblem problem;
    const std::size_t used = converter->Convert(byte, false, utf8, problem);
    // A byte left for more to follow begins a character of several bytes.
    if (used == 0 && problem.kind == CharsetProblem::Kind::kNone) return SetLookup::kNotSingleByte;
    // Any result other than one byte used, such as a byte the set leaves undefined, gives
    // kNoCharacter.
    characters[code] = used == 1 ? OnlyCharacter(utf8) : kNoCharacter;
  }
  return SetLookup::kFound;
}

}  // namespace kv::xlt
