// The character sets built into Mapforge, so that the POSIX and the Windows
// builds write the same tables: each is ASCII in the codes 0 to 127 and holds
// here the Unicode characters of its codes 128 to 255, read once from iconv
// (charset_tables.cc is written by examples/make_charset_tables).
#ifndef KV_XLT_CHARSET_TABLES_H_
#define KV_XLT_CHARSET_TABLES_H_

#include <cstddef>

namespace kv::xlt {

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

}  // namespace kv::xlt

#endif  // KV_XLT_CHARSET_TABLES_H_
