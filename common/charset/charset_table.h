// Converting between a single-byte DOS code page and UTF-8 through tables
// built once per run: the common case of a listing edited in UTF-8.
//
// The tables come from what the platform's own converter says each of the
// page's 256 bytes stands for (iconv on POSIX, the Windows code-page
// functions on Windows), so that they give exactly the bytes that converter
// gives. Runs of ASCII are copied as they are, other bytes and 2-byte UTF-8
// sequences go through the tables (from UTF-8, a wide table that answers
// for any two bytes at once, and to UTF-8 tables of every pair of bytes,
// each made once a run has converted enough text to pay for it);
// everything the tables do not answer (a longer sequence, a character the
// page lacks, bytes that are not valid, a byte the page leaves undefined)
// is handed to that same converter, which converts it or names the problem
// exactly as it would on its own.
//
// Only pages whose bytes 0x00 to 0x7F stand for ASCII are converted this way
// (IsAsciiBased). From UTF-8, where the processor has AVX2, the rows of the
// page's commonest lead bytes take the wide table's place, 32 bytes at a
// time (utf8_block_avx2.h).
#ifndef KV_COMMON_CHARSET_CHARSET_TABLE_H_
#define KV_COMMON_CHARSET_CHARSET_TABLE_H_

#include <array>
#include <memory>
#include <string_view>

#include "common/charset/charset.h"

namespace kv {

// What each byte of a code page stands for: a Unicode code point, or
// kUndefinedByte for a byte that the page leaves undefined.
inline constexpr char32_t kUndefinedByte = 0xFFFFFFFF;
using CodePageCharacters = std::array<char32_t, 256>;

enum class TableDirection { kUtf8ToCodePage, kCodePageToUtf8 };

// Whether bytes 0x00 to 0x7F of the page stand for ASCII.
bool IsAsciiBased(const CodePageCharacters& characters);

// A converter in `direction` through tables made from `characters` (a page
// that IsAsciiBased), handing what they do not answer to `general`, a
// converter in the same direction.
std::unique_ptr<CharsetConverter> MakeTableConverter(TableDirection direction,
                                                     const CodePageCharacters& characters,
                                                     std::unique_ptr<CharsetConverter> general);

// The road the tables from UTF-8 take where the processor offers a wider
// one than the portable road (utf8_block_avx2.h): the widest by default.
// For the tests, which hold every road to the same rule; converters made
// after the call take the road chosen.
enum class TableRoad { kWidest, kPortable };
void ChooseTableRoad(TableRoad road);

// The platform's converter between `charset` and DOS code page `code_page`
// in `direction`, or nullptr when either is unknown: through the tables for
// a UTF-8 listing and a page of single bytes whose lower half is ASCII, else
// the platform's converter alone. charset_iconv.cc and charset_win.cc each
// define it; OpenToCodePage() and OpenFromCodePage() are its two directions.
std::unique_ptr<CharsetConverter> OpenWithCodePage(std::string_view charset, int code_page,
                                                   TableDirection direction);

}  // namespace kv

#endif  // KV_COMMON_CHARSET_CHARSET_TABLE_H_
