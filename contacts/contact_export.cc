#include "contacts/contact_export.h"

#include <map>
#include <memory>

#include "common/hash/uuid.h"
#include "contacts/csv_writer.h"
#include "contacts/vcard_writer.h"
#include "phonebook/phonebook_format.h"
#include "phonebook/phonebook_walk.h"

namespace kv::phonebook {
namespace {

// The namespace of the contacts' UUIDs (a random UUID, fixed once).
constexpr Uuid kContactNamespace = {0x4b, 0x56, 0xa2, 0xe0, 0x7f, 0x1c, 0x4d, 0x38,
                                    0x9a, 0x6e, 0x2c, 0x1b, 0x5f, 0x0e, 0x8d, 0x31};

// The UTF-8 of the code-page text `text`; false at a byte the code page
// does not define.
bool ToUtf8(CharsetConverter& converter, std::string_view text, std::string& out,
            CharsetProblem& problem) {
  out.clear();
  return converter.Convert(text, /*at_end=*/true, out, problem) == text.size() &&
         problem.kind == CharsetProblem::Kind::kNone;
}

// A text up to its first zero byte, as the listing shows it.
std::string_view ListedPart(std::string_view text) { return text.substr(0, text.find('\0')); }

// What exporting does with each part of the phone book: a CSV row for each
// directory (native layout), a card or row for each entry of a directory
// that is not protected. Stops at a text that cannot be converted.
class Exporter {
 public:
  Exporter(ByteSink& out, ExportFormat format, CharsetConverter& to_utf8)
      : out_(out), format_(format), to_utf8_(to_utf8) {}

  ExportResult& result() { return result_; }

  // The byte-order mark and the CSV header, before the book is walked.
  void Start() {
    if (WritesByteOrderMark(format_)) text_ += "\xEF\xBB\xBF";
    if (!IsVcard(format_)) AppendCsvHeader(Layout(), text_);
    directory_.number = 0;
  }

  bool Book(const CollectionHeader& /*header*/) { return true; }

  bool Directory(const DirectoryRecord& record, std::uint64_t at) {
    if (!Convert(record.name.Value(), directory_.name, at) ||
        !Convert(record.field1.Value(), directory_.field1, at) ||
        !Convert(record.field2.Value(), directory_.field2, at)) {
      return false;
    }
    directory_.place = ++directory_places_[std::string(record.name.Value())];
    ++directory_.number;
    entry_.number = 0;
    if (format_ == ExportFormat::kCsv) {
      AppendCsvDirectory(directory_, text_);
      ++result_.written;
    }
    locked_ = record.IsProtected();
    if (locked_) ++result_.protected_directories;
    exported_ = 0;
    entry_places_.clear();
    return true;
  }

  bool Entries(const CollectionHeader& /*entries*/, bool /*present*/) { return true; }

  bool Entry(const EntryView& entry, std::uint64_t at) {
    if (entry.IsSubDir()) return true;
    if (locked_) {
      ++result_.protected_entries;
      return true;
    }
    if (!Convert(ListedPart(entry.name), entry_.name, at) ||
        !Convert(ListedPart(entry.t_field), entry_.t_field, at) ||
        !Convert(ListedPart(entry.field1), entry_.field1, at) ||
        !Convert(ListedPart(entry.field2), entry_.field2, at)) {
      return false;
    }
    entry_.place = ++entry_places_[std::string(ListedPart(entry.name))];
    ++entry_.number;
    switch (format_) {
      case ExportFormat::kVcard3:
      case ExportFormat::kVcard4: {
        const VcardVersion version =
            format_ == ExportFormat::kVcard3 ? VcardVersion::k30 : VcardVersion::k40;
        AppendVcard(directory_, entry_, ContactUid(directory_, entry_), version, text_);
        break;
      }
      default:
        AppendCsvEntry(Layout(), directory_, entry_, text_);
    }
    ++result_.written;
    ++exported_;
    if (text_.size() >= kFlushAt) Flush();
    return true;
  }

  bool DirectoryEnd() {
    if (!locked_ && exported_ == 0) ++result_.directories_without_entries;
    return true;
  }

  void Flush() {
    out_.Write(text_);
    text_.clear();
  }

 private:
  CsvLayout Layout() const {
    if (format_ == ExportFormat::kCsvGoogle) return CsvLayout::kGoogle;
    if (format_ == ExportFormat::kCsvOutlook) return CsvLayout::kOutlook;
    return CsvLayout::kNative;
  }

  bool Convert(std::string_view text, std::string& out, std::uint64_t record_at) {
    if (ToUtf8(to_utf8_, text, out, result_.problem)) return true;
    result_.status = ExportResult::Status::kUnconvertible;
    result_.problem_at = record_at;
    return false;
  }

  static constexpr std::size_t kFlushAt = 64 * 1024;

  ByteSink& out_;
  ExportFormat format_;
  CharsetConverter& to_utf8_;
  ExportResult result_;
  std::string text_;
  ContactDirectory directory_;
  ContactEntry entry_;
  // The places of names met so far: directories in the book, entries in
  // the current directory (keyed by their code-page bytes).
  std::map<std::string, int> directory_places_;
  std::map<std::string, int> entry_places_;
  // The directory being walked: whether it is protected, and the entries
  // of it exported.
  bool locked_ = false;
  std::uint64_t exported_ = 0;
};

}  // namespace

std::string ContactUid(const ContactDirectory& directory, const ContactEntry& entry) {
  std::string name = directory.name;
  name += '\0';
  name += std::to_string(directory.place);
  name += '\0';
  name += entry.name;
  name += '\0';
  name += std::to_string(entry.place);
  return UuidText(NameBasedUuid(kContactNamespace, name));
}

bool WritesByteOrderMark(ExportFormat format) {
  return format == ExportFormat::kCsv || format == ExportFormat::kCsvOutlook;
}

bool IsVcard(ExportFormat format) {
  return format == ExportFormat::kVcard3 || format == ExportFormat::kVcard4;
}

ExportResult ExportContacts(ByteReader& in, ByteSink& out, ExportFormat format,
                            CharsetConverter& to_utf8) {
  auto exporter = std::make_unique<Exporter>(out, format, to_utf8);
  exporter->Start();
  const WalkResult walk = WalkPhonebook(in, *exporter);
  ExportResult result = exporter->result();
  switch (walk.status) {
    case WalkResult::Status::kComplete:
      exporter->Flush();
      break;
    case WalkResult::Status::kStopped:  // at a text that cannot be converted
      break;
    case WalkResult::Status::kTruncated:
      result.status = ExportResult::Status::kTruncated;
      result.bytes_read = walk.bytes_read;
      break;
    case WalkResult::Status::kReadFailed:
      result.status = ExportResult::Status::kReadFailed;
      result.bytes_read = walk.bytes_read;
      result.error = walk.error;
      break;
  }
  return result;
}

}  // namespace kv::phonebook
