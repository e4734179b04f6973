// Composing decomposed text (Unicode canonical composition, NFC) before it
// is converted to a code page: a letter followed by a combining mark, as
// some editors and systems save "й" (и and U+0306), becomes the letter the
// code page holds.
//
// Only the compositions of the letters of the DOS and Windows code pages
// the converters are tested with are known (a table, not a Unicode
// library): a letter and its marks are composed pairwise, in order, as far
// as the table goes; a mark that does not compose is left where it stands,
// and so is every mark after it on the same letter.
#ifndef KV_COMMON_CHARSET_COMPOSE_H_
#define KV_COMMON_CHARSET_COMPOSE_H_

#include <string>
#include <string_view>

namespace kv {

// Whether UTF-8 `text` may hold a combining mark that composes (the bytes
// CC or CD, which begin U+0300 to U+036F): text without one is left as it is.
bool MayCompose(std::string_view text);

// Writes UTF-8 `text` to `out` with each letter and the combining marks
// after it composed where the table holds their composition. Bytes that
// are no UTF-8 are copied as they are. `out` is never longer than `text`.
void ComposeUtf8(std::string_view text, std::string& out);

// The composition of `letter` and `mark`, or 0 when there is none.
char32_t ComposedPair(char32_t letter, char32_t mark);

// The letter `composed` is made of, without any of its marks (é gives e,
// ǘ gives u), or 0 when the table knows no composition that gives it.
char32_t BaseLetter(char32_t composed);

}  // namespace kv

#endif  // KV_COMMON_CHARSET_COMPOSE_H_
