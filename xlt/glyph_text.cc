#include "xlt/glyph_text.h"

#include "common/charset/charset.h"

namespace kv::xlt {
namespace {

bool IsControl(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

std::string Utf8(char32_t character) {
  std::string out;
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | character >> 6);
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | character >> 12);
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | character >> 18);
    out += static_cast<char>(0x80 | (character >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
  return out;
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
  if (utf8_) return Utf8(character);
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
