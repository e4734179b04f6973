// Reading contacts from CSV (RFC 4180: fields separated by commas, quoted
// with double quotes, doubled inside; rows ending in CR LF, LF or CR; a
// quoted field may hold line breaks), after a UTF-8 byte-order mark if any.
//
// The header row tells the layout:
//   - exactly kNativeCsvHeader: bookvert's own, which comes back exactly: a
//     D row opens a directory (name, field 1, field 2), an N row adds an
//     entry to the last one (to a directory of its Directory column when no
//     D row came before);
//   - a Group Membership, Labels or Phone 1 - Value column: Google's;
//   - else a First Name or Primary Phone column: Outlook's.
// For Google and Outlook: the name is the Name column, else First, Middle
// and Last Name joined by spaces; the T field the first phone column with a
// value (Phone 1 - Value, the first of its " ::: " list; Primary Phone,
// then the other phone columns); field 2 the Notes, line breaks made
// spaces; the directory the first group that is not Google's own ("*
// myContacts"), the first of Outlook's Categories (separated by ';'), else
// kImportedDirectory. Other values are counted as left out.
//
// Bad input, each an ImportError naming its line: a quoted field never
// closed, text after a closing quote, a header of no layout known, a row
// with more fields than the header, a native row of another kind than D
// or N, an empty file, a header with no row after it.
#ifndef KV_PHONEBOOK_CSV_READER_H_
#define KV_PHONEBOOK_CSV_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_book.h"

namespace kv::phonebook {

struct CsvRecord {
  std::uint64_t line = 0;  // where the row begins
  std::vector<std::string> fields;
};

// The rows of CSV text; empty rows are left out.
[[nodiscard]] std::optional<ImportError> ParseCsv(std::string_view text,
                                                  std::vector<CsvRecord>& records);

[[nodiscard]] std::optional<ImportError> ReadCsv(std::string_view text, ImportedBook& book);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CSV_READER_H_
