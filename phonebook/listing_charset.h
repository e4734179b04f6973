// The character set of a listing (--charset, --codepage): checking the
// names the user gave, and the messages for text that cannot be converted.
#ifndef KV_PHONEBOOK_LISTING_CHARSET_H_
#define KV_PHONEBOOK_LISTING_CHARSET_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/charset/charset.h"

namespace kv::phonebook {

struct ListingCharset {
  // The listing's character set; none: the listing holds the phone book's
  // bytes as they are.
  std::optional<std::string> name;
  // The DOS code page of the phone book's texts.
  int code_page = kDefaultCodePage;
};

// The comment line by which a listing written with --charset=NAME names its
// character set in its header: "; charset: NAME".
inline constexpr std::string_view kCharsetLine = "; charset: ";

struct NamedCharset {
  std::string name;
  std::uint64_t line = 0;  // the line that names it, from 1
};

// The character set that the start of a listing names: the first charset
// line among the comments and empty lines that the listing begins with
// (after a UTF-8 byte-order mark), or none. Only character sets that write
// ASCII as ASCII can be found so.
std::optional<NamedCharset> FindCharsetLine(std::string_view start);

// Reads the N of --codepage=N: a decimal number from 1 to 65535.
std::optional<int> ParseCodePage(std::string_view text);

// Why the options cannot be used here, as "--charset=NAME: unknown
// character set (...)", or "" when both conversions they need are there.
std::string CharsetCheck(const ListingCharset& charset);

// What went wrong converting a listing to the code page, for
// "Error in line N: ...": "character U+2014 (bytes E2 80 94) is not in code
// page 866", "bytes FF FE are not valid UTF-8".
std::string CompileProblemText(const CharsetProblem& problem, const ListingCharset& charset);

// For the note on such a problem, after CompileProblemText(): bytes that are
// not valid UTF-8 but are letters of the code page (a code-page listing
// compiled with --charset=UTF-8) get "; read as code page 866 they are
// letters: if the listing is in code page 866, compile it without
// --charset"; anything else gets "".
std::string CodePageListingHint(const CharsetProblem& problem, const ListingCharset& charset);

// The same for a phone book's text that the listing's character set lacks.
std::string DecompileProblemText(const CharsetProblem& problem, std::uint64_t line,
                                 const ListingCharset& charset);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_CHARSET_H_
