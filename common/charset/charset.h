// Character sets: converting text between a character set named as the C
// library and the locale name it ("UTF-8", "KOI8-R", "CP1251") and a DOS
// code page given by its number (866, 437), in which a phone book holds its
// texts. One implementation per platform (charset_iconv.cc on POSIX).
//
// Bad input: a byte sequence that is not valid in the source character set,
// or a character that the target lacks, stops a conversion at that place
// and is described in a CharsetProblem; nothing after it is converted.
#ifndef KV_COMMON_CHARSET_CHARSET_H_
#define KV_COMMON_CHARSET_CHARSET_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

// The code page of a phone book unless the user names another.
inline constexpr int kDefaultCodePage = 866;

// What stopped a conversion.
struct CharsetProblem {
  enum class Kind {
    kNone,
    kUnmappable,  // a valid character that the target has no code for
    kInvalid,     // bytes that are not valid in the source character set
  };
  Kind kind = Kind::kNone;
  std::string bytes;        // the source bytes concerned
  char32_t code_point = 0;  // for kUnmappable: the character (Unicode)
};

class CharsetConverter {
 public:
  virtual ~CharsetConverter() = default;

  // Converts `in`, appending the result to `out`, and returns the count of
  // bytes of `in` used. Stops at a problem (described in `problem`, whose
  // kind is otherwise kNone), or before a sequence that `in` cuts short:
  // unless `at_end`, the caller hands those bytes in again with what
  // follows them; at the end they are a problem (kInvalid).
  virtual std::size_t Convert(std::string_view in, bool at_end, std::string& out,
                              CharsetProblem& problem) = 0;

  // Whether every input converts whole, with no problem and nothing held
  // back, at most kMostPerInputByte bytes for each byte (a page whose every
  // byte has a character, to UTF-8): a stream then need not keep count of
  // the lines for a problem's place, and may have it ConvertAll().
  virtual bool TakesAnyInput() const { return false; }

  // For a converter that TakesAnyInput(): converts all of `in` into `out`,
  // which has room for kMostPerInputByte bytes for each byte of `in` and
  // kConvertSlack more, and returns the count of bytes converted. What
  // converts straight into the caller's buffer is not copied again.
  static constexpr std::size_t kMostPerInputByte = 3;
  static constexpr std::size_t kConvertSlack = 64;
  virtual std::size_t ConvertAll(std::string_view in, char* out);
};

// A converter from the character set `charset` to DOS code page `code_page`,
// or nullptr when either is unknown here.
std::unique_ptr<CharsetConverter> OpenToCodePage(std::string_view charset, int code_page);
// A converter from DOS code page `code_page` to `charset`, or nullptr.
std::unique_ptr<CharsetConverter> OpenFromCodePage(int code_page, std::string_view charset);
// A converter between two character sets named as above, or nullptr when
// either is unknown here.
std::unique_ptr<CharsetConverter> OpenCharsets(std::string_view from, std::string_view to);

// Where the user finds the names of the character sets known here, for the
// messages that refuse a name: "iconv -l lists those known".
std::string KnownCharsetsHint();

// What the user can do about a code page unknown here, for the message
// that refuses it.
std::string UnknownCodePageHint(int code_page);

// A character set's name in upper case without '-' and '_', for comparing
// names as people write them: "utf_8" and "UTF8" both become "UTF8".
std::string FoldedCharsetName(std::string_view charset);

// Whether `charset` names DOS code page `code_page` ("CP866", "IBM866",
// "866"), letter case aside.
bool NamesCodePage(std::string_view charset, int code_page);

// Whether `charset` names UTF-8 ("UTF-8", "utf8"), letter case aside.
bool NamesUtf8(std::string_view charset);

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), as the
// C library names it ("UTF-8", "ANSI_X3.4-1968"). A locale that the system
// cannot set (not generated here, or a name from another system such as
// LC_CTYPE=UTF-8) still counts as UTF-8 when its name says so
// (LocaleNameSaysUtf8), since the terminal it came with most likely is;
// else it gives "". Leaves the program in the C locale.
std::string LocaleCharset();

// Whether the locale name `locale` (a value of LC_ALL, LC_CTYPE or LANG)
// names UTF-8 as its character set: "ru_RU.UTF-8", "en_US.utf8",
// "de_DE.UTF-8@euro", or the bare "UTF-8".
bool LocaleNameSaysUtf8(std::string_view locale);

// "U+2014" for a character; "E2 80" for bytes.
std::string CodePointText(char32_t code_point);
std::string HexBytesText(std::string_view bytes);

}  // namespace kv

#endif  // KV_COMMON_CHARSET_CHARSET_H_
