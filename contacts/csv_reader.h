// Reading contacts from CSV (RFC 4180: fields quoted with double quotes,
// doubled inside; rows ending in CR LF, LF or CR; a quoted field may hold
// line breaks), after a UTF-8 byte-order mark if any. Fields are separated
// by the one of ',', ';' and tab that the header line holds most often
// (outside quotes; ',' when none), as spreadsheets save CSV by locale.
//
// The header row tells the layout:
//   - exactly kNativeCsvHeader: bookvert's own, which comes back exactly: a
//     D row opens a directory (name, field 1, field 2), or names the one
//     that N rows of its name opened before it; an N row goes to the
//     directory of its Directory column (the last of that name, else a new
//     one);
//   - a Group Membership, Labels or Phone 1 - Value column: Google's;
//   - else a First Name or Primary Phone column: Outlook's.
// For Google and Outlook: the name is the Name column, else First, Middle
// and Last Name joined by spaces; the T field the first phone column with a
// value (Phone 1 - Value, the first of its " ::: " list; Primary Phone,
// then the other phone columns); the fields the Notes, split as
// ImportedBook::NoteFields says (which undoes the export's join); the
// directory the first group that is not Google's own ("* myContacts"), the
// first of Outlook's Categories (separated by ';'), else
// kImportedDirectory. Other values are counted as left out.
//
// Bad input, each an error in the book's notes naming its line, after
// which the reading goes on where it can: a quoted field never closed (the
// reading stops), text after a closing quote, a header of no layout known,
// a row with more fields than the header or than kMaxCsvFields, a native
// row of another kind than D or N, an empty file, a header with no row
// after it.
#ifndef KV_PHONEBOOK_CSV_READER_H_
#define KV_PHONEBOOK_CSV_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_book.h"

namespace kv::phonebook {

// The most fields a row may have (Google's own layout has about 90).
inline constexpr std::size_t kMaxCsvFields = 10000;

struct CsvRecord {
  std::uint64_t line = 0;  // where the row begins
  std::vector<std::string> fields;
};

// The rows of CSV text, one at a time; empty rows are left out.
class CsvRows {
 public:
  explicit CsvRows(std::string_view text);
  // The next row; false at the end. Problems go to `notes`.
  bool Next(CsvRecord& row, ImportNotes& notes);
  char separator() const { return separator_; }

 private:
  static char FindSeparator(std::string_view text);
  // Reads one field, moving past it (and the line ends in a quoted field,
  // counted in `line_`). Returns the problem, or "".
  std::string Field(std::string& field);

  std::string_view text_;
  char separator_ = ',';
  std::size_t at_ = 0;
  std::uint64_t line_ = 1;
};

// All rows of CSV text, or the first error.
[[nodiscard]] std::optional<ImportError> ParseCsv(std::string_view text,
                                                  std::vector<CsvRecord>& records);

void ReadCsv(std::string_view text, ImportedBook& book);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CSV_READER_H_
