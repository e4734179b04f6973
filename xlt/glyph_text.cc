/*
 * Renders characters for console messages. At construction GlyphText picks one of three outputs:
 * UTF-8 bytes, the byte of a character set that was found, or ASCII alone when the set's name is
 * not known. CharacterText puts CodePointText first and adds the glyph only when there is one.
 */
#include "xlt/glyph_text.h"

#include "common/charset/charset.h"
#include "common/charset/utf8.h"

namespace kv::xlt {
namespace {

bool IsControl(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

}  // namespace

GlyphText::GlyphText(std::string_view charset) {
  if (NamesUtf8(charset)) {
    utf8_ = true;
    return;
  }
  CharacterSet set;
  if (FindCharacterSet(charset, set) == SetLookup::kFound) set_ = set;
}

std::string GlyphText::Of(char32_t character) const {
  if (character == kNoCharacter || IsControl(character)) return "";
  if (utf8_) {
    std::string bytes;
    AppendUtf8(character, bytes);
    return bytes;
  }
  // With no set found, a character below 0x80 is its own single byte; anything above shows nothing
  // rather than a wrong byte.
  if (!set_) return character < 0x80 ? std::string(1, static_cast<char>(character)) : "";
  const int code = set_->CodeOf(character);
  return code < 0 ? "" : std::string(1, static_cast<char>(code));
}

std::string CharacterText(char32_t character, const GlyphText& glyphs) {
  if (character == kNoCharacter) return "undefined";
  std::string text = CodePointText(character);
  const std::string glyph = glyphs.Of(character);
  if (!glyph.empty()) text += " " + glyph;
  return text;
}

}  // namespace kv::xlt
