/*
 * Turns CSV text into rows, and contact rows into an ImportedBook. CsvRows walks the text once
 * with a byte offset and a line counter, splitting fields at the separator it picks from the
 * header line. ParseCsv drains it into records. ReadCsv reads the header row, checks the layout,
 * and hands the same CsvRows to ReadNative or ForeignLayout::Read for the rows after it. Problems
 * go to the notes with their line, and reading goes on after each one except a quoted field that
 * is never closed.
 */
#include "contacts/csv_reader.h"

#include <map>

#include "contacts/csv_writer.h"

namespace kv::phonebook {

CsvRows::CsvRows(std::string_view text) : text_(text) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  separator_ = FindSeparator(text_);
}

char CsvRows::FindSeparator(std::string_view text) {
  std::size_t counts[3] = {};
  static constexpr char kSeparators[] = {',', ';', '\t'};
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    // Separators and line breaks inside quotes are skipped, so a quoted header name holding a line
    // break does not end the count early.
    if (quoted) continue;
    if (c == '\r' || c == '\n') break;
    for (std::size_t i = 0; i < 3; ++i) counts[i] += c == kSeparators[i] ? 1 : 0;
  }
  // Only a strictly higher count wins, so ties keep the earlier of ',', ';' and tab: for a;b,c
  // both counts are 1 and ',' is chosen, as it is with no separator at all.
  std::size_t best = 0;
  for (std::size_t i = 1; i < 3; ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return kSeparators[best];
}

std::string CsvRows::Field(std::string& field) {
  field.clear();
  // A C string of three stop characters whose '\0' only ends it, so find_first_of stops at the
  // separator, CR or LF.
  const char ends[] = {separator_, '\r', '\n', '\0'};
  // An unquoted field, or none at the end of the text, runs to the next stop character; any quotes
  // inside it stay as text.
  if (at_ >= text_.size() || text_[at_] != '"') {
    const std::size_t end = text_.find_first_of(ends, at_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    field.assign(text_.substr(at_, stop - at_));
    at_ = stop;
    return "";
  }
  // Restored if the quote never closes, so the error names the line the field began on rather than
  // the last line.
  const std::uint64_t opened = line_;
  for (++at_; at_ < text_.size(); ++at_) {
    const char c = text_[at_];
    if (c == '"') {
      if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
        field += '"';
        ++at_;
        continue;
      }
      ++at_;
      const std::size_t end = text_.find_first_of(ends, at_);
      // Only a stop character or the end may follow a closing quote; for "ab"x the x is skipped
      // and the field keeps ab.
      if (at_ < text_.size() && end != at_) {
        at_ = end == std::string_view::npos ? text_.size() : end;  // the rest is left out
        return "text after the closing quote of a field";
      }
      return "";
    }
    // CR LF is counted once, at its LF; a lone CR also ends a line.
    if (c == '\n' || (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) ++line_;
    field += c;
  }
  line_ = opened;
  return "a quoted field that is never closed";
}

bool CsvRows::Next(CsvRecord& row, ImportNotes& notes) {
  while (at_ < text_.size()) {
    row.line = line_;
    row.fields.clear();
    std::size_t count = 0;
    std::string field;
    while (true) {
      // An unclosed quote leaves at_ at the end of the text, so the partly read row is dropped and
      // reading stops.
      if (std::string problem = Field(field); !problem.empty()) {
        notes.Error(line_, problem);
        if (at_ >= text_.size()) return false;  // never closed: nothing more to read
      }
      // Past kMaxCsvFields the fields are only counted: a row of a million
      // empty fields takes no more memory than its text.
      if (++count <= kMaxCsvFields) row.fields.push_back(field);
      if (at_ < text_.size() && text_[at_] == separator_) {
        ++at_;
        continue;
      }
      break;
    }
    // The row's line end: CR LF, LF or CR.
    if (at_ < text_.size() && text_[at_] == '\r') ++at_;
    if (at_ < text_.size() && text_[at_] == '\n') ++at_;
    ++line_;
    // Such a row is reported and skipped, but line_ and at_ have already moved past it, so the
    // next row reads normally.
    if (count > kMaxCsvFields) {
      notes.Error(row.line, "a row of " + std::to_string(count) + " fields; at most " +
                                std::to_string(kMaxCsvFields) + " are read");
      continue;
    }
    // A row of one empty field is a blank line and is skipped; a row such as ",," is returned with
    // three empty fields.
    if (row.fields.size() != 1 || !row.fields[0].empty()) return true;
  }
  return false;
}

std::optional<ImportError> ParseCsv(std::string_view text, std::vector<CsvRecord>& records) {
  CsvRows rows(text);
  ImportNotes notes;
  CsvRecord row;
  while (rows.Next(row, notes)) records.push_back(row);
  if (notes.errors() == 0) return std::nullopt;
  const ImportNote first = notes.TakeInLineOrder().front();
  return ImportError{first.line, first.text};
}

namespace {

// bookvert's own layout: everything comes back as it was. A D row opens a
// directory (or names the one that N rows of its name opened before it);
// an N row goes to the directory of its Directory column: the last opened
// of that name, else a new one.
std::uint64_t ReadNative(CsvRows& rows, ImportedBook& book) {
  CsvRecord row;
  std::uint64_t read = 0;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t current = kNone;  // the directory of the last D row
  while (rows.Next(row, book.notes)) {
    ++read;
    // Only rows with exactly six fields are used; other rows are noted and still counted in read.
    if (row.fields.size() != 6) {
      book.notes.Error(
          row.line, "a row of " + std::to_string(row.fields.size()) + " fields; the header has 6");
      continue;
    }
    const auto text = [&row](std::size_t column, std::string_view what) {
      return ImportedText{row.fields[column], row.line, what};
    };
    const std::string& name = row.fields[1];
    ImportedDirectory* last = book.LastNamed(name);
    // A D row takes over the last directory of its name only while that one has no fields, that
    // is, while only N rows opened it. Otherwise it opens another at the next place, so D Work, D
    // Work gives places 1 and 2.
    if (row.fields[0] == "D") {
      ImportedDirectory& directory =
          last != nullptr && !last->has_fields
              ? *last
              : book.Directory(text(1, "Directory"), last != nullptr ? last->place + 1 : 1);
      directory.field1 = text(4, "Field 1");
      directory.field2 = text(5, "Field 2");
      directory.has_fields = true;
      current = static_cast<std::size_t>(&directory - book.directories.data());
    } else if (row.fields[0] == "N") {
      // After D Work, N Home, N Work: Home does not match the current directory and no Home
      // exists, so a new one is opened at place 1; the second N row matches the current directory
      // and goes to Work.
      ImportedDirectory* into = current != kNone && book.directories[current].name.text == name
                                    ? &book.directories[current]
                                    : last;
      if (into == nullptr) into = &book.Directory(text(1, "Directory"), 1);
      into->Add({text(2, "Name"), text(3, "T"), text(4, "Field 1"), text(5, "Field 2"), row.line});
    } else {
      book.notes.Error(row.line,
                       "the Kind of a row must be D or N, not '" + Shown(row.fields[0]) + "'");
    }
  }
  return read;
}

// The columns of the Google and Outlook layouts that the import reads.
class ForeignLayout {
 public:
  explicit ForeignLayout(const std::vector<std::string>& header) : header_(header) {}

  bool IsGoogle() const {
    return Has("Group Membership") || Has("Labels") || Has("Phone 1 - Value");
  }
  bool IsOutlook() const { return Has("First Name") || Has("Primary Phone"); }

  // Returns the count of rows read.
  std::uint64_t Read(CsvRows& rows, ImportedBook& book) const {
    CsvRecord row;
    std::uint64_t read = 0;
    while (rows.Next(row, book.notes)) {
      ++read;
      // Rows shorter than the header are read; Row treats their missing cells as empty.
      if (row.fields.size() > header_.size()) {
        book.notes.Error(row.line, "a row of " + std::to_string(row.fields.size()) +
                                       " fields; the header has " + std::to_string(header_.size()));
        continue;
      }
      Row(row, book);
    }
    return read;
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
    // Matches Google's numbered phones such as Phone 2 - Value, and Outlook names ending in "
    // Phone" such as Home Phone.
    const bool google = name.rfind("Phone ", 0) == 0 && name.size() > 8 &&
                        name.substr(name.size() - 8) == " - Value";
    const bool outlook = name.size() > 6 && name.substr(name.size() - 6) == " Phone";
    return google || outlook;
  }

  void Row(const CsvRecord& row, ImportedBook& book) const {
    const auto cell = [&row](std::size_t column) -> std::string {
      return column < row.fields.size() ? row.fields[column] : std::string();
    };
    // Columns read through take or the phone loop are marked; non-empty cells left unmarked are
    // counted as left out at the end.
    std::vector<bool> used(header_.size(), false);
    const auto take = [&](std::string_view name) {
      const std::size_t column = Column(name);
      if (column == header_.size()) return std::string();
      used[column] = true;
      return cell(column);
    };
    ImportedEntry entry;
    entry.line = row.line;
    entry.name = {take("Name"), row.line, "Name"};
    const bool named = !entry.name.text.empty();
    // Every part is taken even when Name is set, so its column is not counted as left out. First
    // Name Ann and Last Name Lee give Ann Lee.
    for (std::string_view part : {"First Name", "Given Name", "Middle Name", "Additional Name",
                                  "Last Name", "Family Name"}) {
      const std::string word = take(part);
      if (named || word.empty()) continue;
      if (!entry.name.text.empty()) entry.name.text += ' ';
      entry.name.text += word;
    }
    (void)take("Phone 1 - Type");
    std::vector<std::size_t> phones;
    // Primary Phone comes first, then the other phone columns in header order; the loop skips
    // Primary Phone so it is not listed twice.
    if (Has("Primary Phone")) phones.push_back(Column("Primary Phone"));
    for (std::size_t i = 0; i < header_.size(); ++i) {
      if (IsPhoneColumn(header_[i]) && header_[i] != "Primary Phone") phones.push_back(i);
    }
    for (std::size_t column : phones) {
      used[column] = true;
      std::string value = cell(column);
      if (value.empty()) continue;
      // Only the first non-empty phone becomes the T field; each later one counts one left out.
      if (!entry.t_field.text.empty()) {
        ++book.left_out;
        continue;
      }
      // A Google list such as 111 ::: 222 keeps 111 and counts one left out, however many numbers
      // follow.
      if (const std::size_t more = value.find(kGoogleGroupSeparator); more != std::string::npos) {
        ++book.left_out;
        value.erase(more);
      }
      entry.t_field = {value, row.line, "a phone"};
    }
    book.NoteFields({take("Notes"), row.line, "Notes"}, entry);
    ImportedText directory{kImportedDirectory, row.line, "the group"};
    for (std::string_view groups : {"Group Membership", "Labels", "Categories"}) {
      const std::string value = take(groups);
      // Once a group is found, later group columns are still taken so they are not counted as left
      // out, but they are not read.
      if (!directory.text.empty() && directory.text != kImportedDirectory) continue;
      const std::string_view separator = groups == "Categories" ? ";" : kGoogleGroupSeparator;
      std::string_view list = value;
      while (!list.empty()) {
        const std::size_t end = list.find(separator);
        const std::string_view group = list.substr(0, end);
        // Google's own groups begin with "* " and are passed over: "* myContacts ::: Work" gives
        // Work.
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
    book.Directory(directory, 1).Add(std::move(entry));
  }

  const std::vector<std::string>& header_;
};

// Rejoins the fields with ',', so a native header matches kNativeCsvHeader whatever separator the
// file uses.
std::string JoinHeader(const std::vector<std::string>& fields) {
  std::string joined;
  for (const std::string& field : fields) {
    if (!joined.empty()) joined += ',';
    joined += field;
  }
  return joined;
}

}  // namespace

void ReadCsv(std::string_view text, ImportedBook& book) {
  CsvRows rows(text);
  CsvRecord header;
  if (!rows.Next(header, book.notes)) {
    // Next can fail after an error is already noted, such as a quoted field that is never closed;
    // only a file with no rows at all gets this error.
    if (book.notes.errors() == 0) book.notes.Error(1, "no header row: the file is empty");
    return;
  }
  const bool native = JoinHeader(header.fields) == kNativeCsvHeader;
  const ForeignLayout layout(header.fields);
  if (!native && !layout.IsGoogle() && !layout.IsOutlook()) {
    book.notes.Error(
        header.line,
        "a header of no layout bookvert reads (its own: " + std::string(kNativeCsvHeader) +
            "; Google's, with Group Membership; Outlook's, with First Name)");
    return;
  }
  // Google and Outlook files both go through the same Read; the layout checks only decide whether
  // the file is read at all.
  const std::uint64_t read = native ? ReadNative(rows, book) : layout.Read(rows, book);
  // Every row makes a directory or an entry in one; with none, the listing
  // would hold no directory, which no phone book can be compiled from.
  if (read == 0 && book.notes.errors() == 0) {
    book.notes.Error(header.line, "no contacts after the header row");
  }
}

}  // namespace kv::phonebook
