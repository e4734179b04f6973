// One character of UTF-8: its bytes from a code point, and the code point
// from its bytes. Decoding takes only well-formed sequences (the shortest
// form, no surrogate, nothing past U+10FFFF); anything else is reported as
// no character, for the caller to treat as bytes.
#ifndef KV_COMMON_CHARSET_UTF8_H_
#define KV_COMMON_CHARSET_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// Whether `byte` continues a character (10xxxxxx) rather than begins one.
constexpr bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The UTF-8 bytes of `code_point` (at most U+10FFFF) at `out`, which has
// room for 4; returns their count.
std::size_t EncodeUtf8(char32_t code_point, char* out);

// Appends the UTF-8 bytes of `code_point` to `out`.
void AppendUtf8(char32_t code_point, std::string& out);

struct Utf8Character {
  char32_t code_point = 0;
  std::size_t length = 0;  // its bytes; 0 where `text` begins with none
};

// The character at the start of `text`; length 0 where the bytes there are
// not a well-formed sequence (cut short, overlong, a surrogate, past
// U+10FFFF, a stray continuation byte) or `text` is empty.
Utf8Character DecodeUtf8(std::string_view text);

}  // namespace kv

#endif  // KV_COMMON_CHARSET_UTF8_H_
