#include "contacts/csv_reader.h"

#include <map>

#include "contacts/csv_writer.h"

namespace kv::phonebook {
namespace {

// Reads one field at `at`, moving `at` past it (and the line ends in a
// quoted field, counted in `line`). Returns the problem, or "".
std::string ParseField(std::string_view text, std::size_t& at, std::uint64_t& line,
                       std::string& field) {
  field.clear();
  if (at >= text.size() || text[at] != '"') {
    const std::size_t end = text.find_first_of(",\r\n", at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    field.assign(text.substr(at, stop - at));
    at = stop;
    return "";
  }
  const std::uint64_t opened = line;
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      if (at + 1 < text.size() && text[at + 1] == '"') {
        field += '"';
        ++at;
        continue;
      }
      ++at;
      if (at < text.size() && text.find_first_of(",\r\n", at) != at) {
        return "text after the closing quote of a field";
      }
      return "";
    }
    if (c == '\n' || (c == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) ++line;
    field += c;
  }
  line = opened;
  return "a quoted field that is never closed";
}

}  // namespace

std::optional<ImportError> ParseCsv(std::string_view text, std::vector<CsvRecord>& records) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t at = 0;
  std::uint64_t line = 1;
  while (at < text.size()) {
    CsvRecord record;
    record.line = line;
    while (true) {
      std::string field;
      if (std::string problem = ParseField(text, at, line, field); !problem.empty()) {
        return ImportError{line, problem};
      }
      record.fields.push_back(std::move(field));
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      break;
    }
    // The row's line end: CR LF, LF or CR.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    ++line;
    if (record.fields.size() == 1 && record.fields[0].empty()) continue;
    records.push_back(std::move(record));
  }
  return std::nullopt;
}

namespace {

// bookvert's own layout: everything comes back as it was.
std::optional<ImportError> ReadNative(const std::vector<CsvRecord>& rows, ImportedBook& book) {
  std::map<std::string, int> places;
  ImportedDirectory* current = nullptr;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const CsvRecord& row = rows[i];
    if (row.fields.size() != 6) {
      return ImportError{
          row.line, "a row of " + std::to_string(row.fields.size()) + " fields; the header has 6"};
    }
    const auto text = [&row](std::size_t column, std::string_view what) {
      return ImportedText{row.fields[column], row.line, what};
    };
    if (row.fields[0] == "D") {
      current = &book.Directory(text(1, "Directory"), ++places[row.fields[1]]);
      current->field1 = text(4, "Field 1");
      current->field2 = text(5, "Field 2");
      current->has_fields = true;
    } else if (row.fields[0] == "N") {
      if (current == nullptr)
        current = &book.Directory(text(1, "Directory"), ++places[row.fields[1]]);
      current->entries.push_back(
          {text(2, "Name"), text(3, "T"), text(4, "Field 1"), text(5, "Field 2")});
    } else {
      return ImportError{row.line, "the Kind of a row must be D or N, not '" + row.fields[0] + "'"};
    }
  }
  return std::nullopt;
}

// The columns of the Google and Outlook layouts that the import reads.
class ForeignLayout {
 public:
  explicit ForeignLayout(const std::vector<std::string>& header) : header_(header) {}

  bool IsGoogle() const {
    return Has("Group Membership") || Has("Labels") || Has("Phone 1 - Value");
  }
  bool IsOutlook() const { return Has("First Name") || Has("Primary Phone"); }

  std::optional<ImportError> Read(const std::vector<CsvRecord>& rows, ImportedBook& book) const {
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const CsvRecord& row = rows[i];
      if (row.fields.size() > header_.size()) {
        return ImportError{row.line, "a row of " + std::to_string(row.fields.size()) +
                                         " fields; the header has " +
                                         std::to_string(header_.size())};
      }
      Row(row, book);
    }
    return std::nullopt;
  }

 private:
  bool Has(std::string_view name) const { return Column(name) != header_.size(); }
  std::size_t Column(std::string_view name) const {
    for (std::size_t i = 0; i < header_.size(); ++i) {
      if (header_[i] == name) return i;
    }
    return header_.size();
  }
  static bool IsPhoneColumn(std::string_view name) {
    const bool google = name.rfind("Phone ", 0) == 0 && name.size() > 8 &&
                        name.substr(name.size() - 8) == " - Value";
    const bool outlook = name.size() > 6 && name.substr(name.size() - 6) == " Phone";
    return google || outlook;
  }

  void Row(const CsvRecord& row, ImportedBook& book) const {
    const auto cell = [&row](std::size_t column) -> std::string {
      return column < row.fields.size() ? row.fields[column] : std::string();
    };
    std::vector<bool> used(header_.size(), false);
    const auto take = [&](std::string_view name) {
      const std::size_t column = Column(name);
      if (column == header_.size()) return std::string();
      used[column] = true;
      return cell(column);
    };
    ImportedEntry entry;
    entry.name = {take("Name"), row.line, "Name"};
    const bool named = !entry.name.text.empty();
    for (std::string_view part : {"First Name", "Given Name", "Middle Name", "Additional Name",
                                  "Last Name", "Family Name"}) {
      const std::string word = take(part);
      if (named || word.empty()) continue;
      if (!entry.name.text.empty()) entry.name.text += ' ';
      entry.name.text += word;
    }
    (void)take("Phone 1 - Type");
    std::vector<std::size_t> phones;
    if (Has("Primary Phone")) phones.push_back(Column("Primary Phone"));
    for (std::size_t i = 0; i < header_.size(); ++i) {
      if (IsPhoneColumn(header_[i]) && header_[i] != "Primary Phone") phones.push_back(i);
    }
    for (std::size_t column : phones) {
      used[column] = true;
      std::string value = cell(column);
      if (value.empty()) continue;
      if (!entry.t_field.text.empty()) {
        ++book.left_out;
        continue;
      }
      if (const std::size_t more = value.find(kGoogleGroupSeparator); more != std::string::npos) {
        ++book.left_out;
        value.erase(more);
      }
      entry.t_field = {value, row.line, "a phone"};
    }
    entry.field2 = {book.OneLine(take("Notes")), row.line, "Notes"};
    ImportedText directory{kImportedDirectory, row.line, "the group"};
    for (std::string_view groups : {"Group Membership", "Labels", "Categories"}) {
      const std::string value = take(groups);
      if (!directory.text.empty() && directory.text != kImportedDirectory) continue;
      const std::string_view separator = groups == "Categories" ? ";" : kGoogleGroupSeparator;
      std::string_view list = value;
      while (!list.empty()) {
        const std::size_t end = list.find(separator);
        const std::string_view group = list.substr(0, end);
        if (!group.empty() && group.substr(0, 2) != "* ") {
          directory.text = std::string(group);
          break;
        }
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + separator.size());
      }
    }
    for (std::size_t i = 0; i < header_.size(); ++i) {
      if (!used[i] && !cell(i).empty()) ++book.left_out;
    }
    book.Directory(directory, 1).entries.push_back(std::move(entry));
  }

  const std::vector<std::string>& header_;
};

std::string JoinHeader(const std::vector<std::string>& fields) {
  std::string joined;
  for (const std::string& field : fields) {
    if (!joined.empty()) joined += ',';
    joined += field;
  }
  return joined;
}

}  // namespace

std::optional<ImportError> ReadCsv(std::string_view text, ImportedBook& book) {
  std::vector<CsvRecord> rows;
  if (std::optional<ImportError> error = ParseCsv(text, rows)) return error;
  if (rows.empty()) return ImportError{1, "no header row: the file is empty"};
  const std::vector<std::string>& header = rows[0].fields;
  const bool native = JoinHeader(header) == kNativeCsvHeader;
  const ForeignLayout layout(header);
  if (!native && !layout.IsGoogle() && !layout.IsOutlook()) {
    return ImportError{
        rows[0].line,
        "a header of no layout bookvert reads (its own: " + std::string(kNativeCsvHeader) +
            "; Google's, with Group Membership; Outlook's, with First Name)"};
  }
  // Every row makes a directory or an entry in one; with none, the listing
  // would hold no directory, which no phone book can be compiled from.
  if (rows.size() == 1) return ImportError{rows[0].line, "no contacts after the header row"};
  return native ? ReadNative(rows, book) : layout.Read(rows, book);
}

}  // namespace kv::phonebook
