// Characters shown on the console, in the console's character set.
#ifndef KV_XLT_GLYPH_TEXT_H_
#define KV_XLT_GLYPH_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

#include "xlt/character_set.h"

namespace kv::xlt {

class GlyphText {
 public:
  // The console's character set by the C library's or the locale's name
  // ("UTF-8", "KOI8-R", "ANSI_X3.4-1968", "CP866"); one not known here shows
  // ASCII alone.
  explicit GlyphText(std::string_view charset);

  // `character` in the console's character set; "" for a control (C0, DEL,
  // C1), for kNoCharacter, and for a character the set lacks.
  std::string Of(char32_t character) const;

 private:
  bool utf8_ = false;
  std::optional<CharacterSet> set_;
};

// A character for people: "U+0402 Ђ", "U+000A" for a control, "undefined"
// for kNoCharacter.
std::string CharacterText(char32_t character, const GlyphText& glyphs);

}  // namespace kv::xlt

#endif  // KV_XLT_GLYPH_TEXT_H_
