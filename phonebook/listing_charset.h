// The character set of a listing (--charset, --codepage): checking the
// names the user gave, and the messages for text that cannot be converted.
#ifndef KV_PHONEBOOK_LISTING_CHARSET_H_
#define KV_PHONEBOOK_LISTING_CHARSET_H_

#include <cstdint>
#include <optional>
#include <string>

#include "common/charset/charset.h"

namespace kv::phonebook {

struct ListingCharset {
  // The listing's character set; none: the listing holds the phone book's
  // bytes as they are.
  std::optional<std::string> name;
  // The DOS code page of the phone book's texts.
  int code_page = kDefaultCodePage;
};

// Reads the N of --codepage=N: a decimal number from 1 to 65535.
std::optional<int> ParseCodePage(std::string_view text);

// Why the options cannot be used here, as "--charset=NAME: unknown
// character set (...)", or "" when both conversions they need are there.
std::string CharsetCheck(const ListingCharset& charset);

// What went wrong converting a listing to the code page, for
// "Error in line N: ...": "character U+2014 (bytes E2 80 94) is not in code
// page 866", "bytes FF FE are not valid UTF-8".
std::string CompileProblemText(const CharsetProblem& problem, const ListingCharset& charset);

// The same for a phone book's text that the listing's character set lacks.
std::string DecompileProblemText(const CharsetProblem& problem, std::uint64_t line,
                                 const ListingCharset& charset);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_CHARSET_H_
