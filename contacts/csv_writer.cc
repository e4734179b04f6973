/*
 * Writes contacts as CSV in one of three layouts, each call appending to the caller's string.
 * AppendCsvHeader comes first, then AppendCsvDirectory rows (native only) and AppendCsvEntry rows,
 * each built by AppendCsvRow from fields quoted by CsvField.
 */
#include "contacts/csv_writer.h"

namespace kv::phonebook {

std::string CsvField(std::string_view value) {
  // A value without a comma, quote, CR or LF is written bare; a"b is written as "a""b".
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void AppendCsvRow(std::initializer_list<std::string_view> fields, std::string& out) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    out += CsvField(field);
  }
  out += "\r\n";
}

void AppendCsvHeader(CsvLayout layout, std::string& out) {
  switch (layout) {
    case CsvLayout::kNative:
      out += kNativeCsvHeader;
      break;
    case CsvLayout::kGoogle:
      out += kGoogleCsvHeader;
      break;
    case CsvLayout::kOutlook:
      out += kOutlookCsvHeader;
      break;
  }
  out += "\r\n";
}

void AppendCsvDirectory(const ContactDirectory& directory, std::string& out) {
  AppendCsvRow({"D", directory.name, "", "", directory.field1, directory.field2}, out);
}

void AppendCsvEntry(CsvLayout layout, const ContactDirectory& directory, const ContactEntry& entry,
                    std::string& out) {
  switch (layout) {
    case CsvLayout::kNative:
      AppendCsvRow({"N", directory.name, entry.name, entry.t_field, entry.field1, entry.field2},
                   out);
      break;
    case CsvLayout::kGoogle: {
      // The directory goes first in the list and Google's own group after it; ReadCsv passes over
      // groups starting with "* ", so the directory name comes back on import.
      const std::string group =
          directory.name + std::string(kGoogleGroupSeparator) + std::string(kGoogleMyContacts);
      AppendCsvRow(
          {entry.name, NoteText(entry), group, entry.t_field.empty() ? "" : "Other", entry.t_field},
          out);
      break;
    }
    case CsvLayout::kOutlook:
      AppendCsvRow({entry.name, entry.t_field, NoteText(entry), directory.name}, out);
      break;
  }
}

}  // namespace kv::phonebook
