// A character set of one byte per character as the system knows it (iconv
// on POSIX, the code-page functions on Windows), read code by code into the
// Unicode character each code stands for.
#ifndef KV_XLT_SYSTEM_CHARSET_H_
#define KV_XLT_SYSTEM_CHARSET_H_

#include <array>
#include <string_view>

namespace kv::xlt {

// What a code that stands for no character holds instead.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

using CodeCharacters = std::array<char32_t, 256>;

enum class SetLookup {
  kFound,
  kUnknown,        // no such name here
  kNotSingleByte,  // a set where some characters take several bytes (UTF-8)
};

// Fills `characters` from the system's conversion of `name` to UTF-8. A code
// the set leaves undefined, or that becomes more than one character, holds
// kNoCharacter.
SetLookup ReadSystemCharset(std::string_view name, CodeCharacters& characters);

}  // namespace kv::xlt

#endif  // KV_XLT_SYSTEM_CHARSET_H_
