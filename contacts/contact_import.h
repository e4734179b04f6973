// Importing contacts: a vCard or CSV file in, a listing out, which
// `bookvert -R` compiles. The listing is the one place a user reviews
// before a phone book is written.
//
// The listing holds one D line (and 1 and 2 lines) per directory and an N
// and T line (and 1 and 2 lines) per entry, in the order the book holds
// them, values in the phone book's code page. A value the code page cannot
// hold, longer than a listing line allows (kMaxImportedValue bytes), or
// holding a line break, a zero byte or 0x1A stops the import with an
// ImportError naming the input's line.
#ifndef KV_PHONEBOOK_CONTACT_IMPORT_H_
#define KV_PHONEBOOK_CONTACT_IMPORT_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/charset/charset.h"
#include "common/io/byte_io.h"
#include "contacts/contact_book.h"
#include "phonebook/decompile.h"

namespace kv::phonebook {

enum class ImportFormat { kVcard, kCsv };

// The longest value a listing line holds: 254 bytes, less the tag, the
// colon and the space.
inline constexpr std::size_t kMaxImportedValue = 251;

struct ImportResult {
  std::optional<ImportError> error;
  std::uint64_t directories = 0;
  std::uint64_t entries = 0;
  std::uint64_t left_out = 0;     // values a phone book cannot hold
  std::uint64_t line_breaks = 0;  // in notes, made spaces
};

struct ImportTarget {
  CharsetConverter& to_code_page;  // UTF-8 to the phone book's code page
  int code_page;
  const ProgramId& program;
  std::string_view charset;  // the listing's character set named in its header, or ""
};

// Reads `input` in `format` and writes its listing to `listing`. On an
// error the listing is incomplete and must be thrown away.
[[nodiscard]] ImportResult ImportContacts(std::string_view input, ImportFormat format,
                                          const ImportTarget& target, ByteSink& listing);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CONTACT_IMPORT_H_
