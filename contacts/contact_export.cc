#include "contacts/contact_export.h"

#include <map>
#include <memory>

#include "common/hash/uuid.h"
#include "contacts/csv_writer.h"
#include "contacts/vcard_writer.h"
#include "phonebook/phonebook_format.h"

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

class Exporter {
 public:
  Exporter(ByteReader& in, ByteSink& out, ExportFormat format, CharsetConverter& to_utf8)
      : in_(in), out_(out), format_(format), to_utf8_(to_utf8) {}

  ExportResult& result() { return result_; }

  // False when the phone book ends or fails inside its structure, or a text
  // cannot be converted.
  bool Run() {
    if (WritesByteOrderMark(format_)) text_ += "\xEF\xBB\xBF";
    if (!IsVcard(format_)) AppendCsvHeader(Layout(), text_);
    CollectionHeader header;
    if (!ReadCollectionHeader(in_, header)) return false;
    directory_.number = 0;
    for (std::int16_t index = 0; index < header.count; ++index) {
      if (!Directory()) return false;
    }
    if (!ReadFlagByte(in_)) return false;
    Flush();
    return true;
  }

 private:
  CsvLayout Layout() const {
    if (format_ == ExportFormat::kCsvGoogle) return CsvLayout::kGoogle;
    if (format_ == ExportFormat::kCsvOutlook) return CsvLayout::kOutlook;
    return CsvLayout::kNative;
  }

  bool Directory() {
    const std::uint64_t start = in_.position();
    if (!ReadDirectoryRecord(in_, record_)) return false;
    if (!Convert(record_.name.Value(), directory_.name, start) ||
        !Convert(record_.field1.Value(), directory_.field1, start) ||
        !Convert(record_.field2.Value(), directory_.field2, start)) {
      return false;
    }
    directory_.place = ++directory_places_[std::string(record_.name.Value())];
    ++directory_.number;
    entry_.number = 0;
    if (format_ == ExportFormat::kCsv) {
      AppendCsvDirectory(directory_, text_);
      ++result_.written;
    }
    const bool locked = record_.IsProtected();
    if (locked) ++result_.protected_directories;
    CollectionHeader entries;
    bool present = false;
    if (!ReadEntryCollectionHeader(in_, entries, present)) return false;
    std::uint64_t exported = 0;
    entry_places_.clear();
    for (std::int16_t index = 0; present && index < entries.count; ++index) {
      const std::uint64_t at = in_.position();
      if (!ReadEntryRecord(in_, entry_record_)) return false;
      if (entry_record_.IsSubDir()) continue;
      if (locked) {
        ++result_.protected_entries;
        continue;
      }
      if (!Entry(at)) return false;
      ++exported;
    }
    if (present && !ReadFlagByte(in_)) return false;
    if (!locked && exported == 0) ++result_.directories_without_entries;
    return true;
  }

  bool Entry(std::uint64_t at) {
    if (!Convert(entry_record_.name.Value(), entry_.name, at) ||
        !Convert(entry_record_.t_field.Value(), entry_.t_field, at) ||
        !Convert(entry_record_.field1.Value(), entry_.field1, at) ||
        !Convert(entry_record_.field2.Value(), entry_.field2, at)) {
      return false;
    }
    entry_.place = ++entry_places_[std::string(entry_record_.name.Value())];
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
    if (text_.size() >= kFlushAt) Flush();
    return true;
  }

  bool Convert(std::string_view text, std::string& out, std::uint64_t record_at) {
    if (ToUtf8(to_utf8_, text, out, result_.problem)) return true;
    result_.status = ExportResult::Status::kUnconvertible;
    result_.problem_at = record_at;
    return false;
  }

  void Flush() {
    out_.Write(text_);
    text_.clear();
  }

  static constexpr std::size_t kFlushAt = 64 * 1024;

  ByteReader& in_;
  ByteSink& out_;
  ExportFormat format_;
  CharsetConverter& to_utf8_;
  ExportResult result_;
  std::string text_;
  DirectoryRecord record_;
  EntryRecord entry_record_;
  ContactDirectory directory_;
  ContactEntry entry_;
  // The places of names met so far: directories in the book, entries in
  // the current directory (keyed by their code-page bytes).
  std::map<std::string, int> directory_places_;
  std::map<std::string, int> entry_places_;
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
  auto exporter = std::make_unique<Exporter>(in, out, format, to_utf8);
  const bool complete = exporter->Run();
  ExportResult result = exporter->result();
  if (complete || result.status == ExportResult::Status::kUnconvertible) return result;
  result.bytes_read = in.position();
  if (in.error() != 0) {
    result.status = ExportResult::Status::kReadFailed;
    result.error = in.error();
  } else {
    result.status = ExportResult::Status::kTruncated;
  }
  return result;
}

}  // namespace kv::phonebook
