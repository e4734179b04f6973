// The built-in character sets: Mapforge's, so that the POSIX and the Windows
// builds write the same tables, and the pages among them that a UTF-8
// listing is converted with, so that a run needs no converter module loaded
// to know what their bytes stand for. Each is ASCII in the codes 0 to 127
// and holds here the Unicode characters of its codes 128 to 255, read once
// from iconv (charset_tables.cc is written by examples/make_charset_tables).
#ifndef KV_COMMON_CHARSET_CHARSET_TABLES_H_
#define KV_COMMON_CHARSET_CHARSET_TABLES_H_

#include <cstddef>

namespace kv {

// What a code that the set leaves undefined holds in `high`.
inline constexpr char16_t kUndefinedHigh = 0xFFFF;

struct BuiltinCharset {
  const char* name;      // iconv's name, also the one shown
  int code_page;         // the DOS or Windows code page it is, or 0
  const char* aliases;   // iconv's other names, folded (FoldedCharsetName), space-separated
  const char16_t* high;  // the characters of the codes 128 to 255
};

extern const BuiltinCharset kBuiltinCharsets[];
extern const std::size_t kBuiltinCharsetCount;

}  // namespace kv

#endif  // KV_COMMON_CHARSET_CHARSET_TABLES_H_
