// Importing contacts: a vCard or CSV file in, a listing out, which
// `bookvert -R` compiles. The listing is the one place a user reviews
// before a phone book is written.
//
// The input is read as UTF-8 (a byte-order mark skipped), as UTF-16 when
// it begins with a UTF-16 byte-order mark, or from the character set
// ImportTarget::input_charset names.
//
// The listing holds one D line (and 1 and 2 lines) per directory and an N
// and T line (and 1 and 2 lines) per entry, in the order the book holds
// them, values in the phone book's code page. Each of these is an error
// naming the input's line, and the import goes on to find the others: a
// value the code page cannot hold (unless `replace_unmappable`: then a
// look-alike, or '?', stands for each such character, a warning), longer
// than a listing line allows (kMaxImportedValue bytes), or holding a line
// break, a zero byte or 0x1A; a directory of more entries, or a book of
// more directories, than a phone book holds (kMaxCollectionCount, the
// Sub-Dir entry counted). After an error the listing must be thrown away.
#ifndef KV_PHONEBOOK_CONTACT_IMPORT_H_
#define KV_PHONEBOOK_CONTACT_IMPORT_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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
  std::optional<ImportError> error;  // the first, by line
  std::vector<ImportNote> notes;     // errors and warnings, by line
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
  std::uint64_t dropped = 0;  // notes counted but not kept
  std::uint64_t directories = 0;
  std::uint64_t entries = 0;
  std::uint64_t left_out = 0;      // values a phone book cannot hold
  std::uint64_t line_breaks = 0;   // in notes, made spaces
  std::uint64_t edited_notes = 0;  // bookvert's own cards, as changed elsewhere
  std::uint64_t edited_names = 0;
  std::uint64_t moved = 0;
};

struct ImportTarget {
  CharsetConverter& to_code_page;  // UTF-8 to the phone book's code page
  int code_page;
  const ProgramId& program;
  std::string_view charset;  // the listing's character set named in its header, or ""
  bool replace_unmappable = false;
  std::string_view input_charset;  // the input's character set, or "" (UTF-8)
};

// Reads `input` in `format` and writes its listing to `listing`. On an
// error the listing is incomplete and must be thrown away.
[[nodiscard]] ImportResult ImportContacts(std::string_view input, ImportFormat format,
                                          const ImportTarget& target, ByteSink& listing);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CONTACT_IMPORT_H_
