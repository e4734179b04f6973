#include "contacts/contact_import.h"

#include <cstring>
#include <string>

#include "common/charset/compose.h"
#include "common/io/byte_scan.h"
#include "contacts/csv_reader.h"
#include "contacts/vcard_reader.h"
#include "phonebook/listing_charset.h"
#include "phonebook/listing_writer.h"

namespace kv::phonebook {
namespace {

// Converts the listing's values, checking each, and writes the listing.
class ListingOfBook {
 public:
  ListingOfBook(const ImportTarget& target, ByteSink& sink) : target_(target), listing_(sink) {}

  std::optional<ImportError> Write(const ImportedBook& book) {
    listing_.Header(ListingWriter::Origin::kImported, target_.program.name, target_.program.version,
                    target_.charset);
    for (const ImportedDirectory& directory : book.directories) {
      if (std::optional<ImportError> error = Directory(directory)) return error;
    }
    listing_.Line("; [End of imported contacts]");
    listing_.Flush();
    return std::nullopt;
  }

 private:
  std::optional<ImportError> Directory(const ImportedDirectory& directory) {
    listing_.Separator();
    if (auto error = Value('D', directory.name, true)) return error;
    if (auto error = Value('1', directory.field1, false)) return error;
    if (auto error = Value('2', directory.field2, false)) return error;
    listing_.Separator();
    listing_.Line();
    for (const ImportedEntry& entry : directory.entries) {
      if (auto error = Value('N', entry.name, true)) return error;
      if (auto error = Value('T', entry.t_field, true)) return error;
      if (auto error = Value('1', entry.field1, false)) return error;
      if (auto error = Value('2', entry.field2, false)) return error;
      listing_.Line();
    }
    listing_.Line();
    return std::nullopt;
  }

  // A tagged line (left out when empty unless `always`).
  std::optional<ImportError> Value(char tag, const ImportedText& value, bool always) {
    if (value.text.empty() && !always) return std::nullopt;
    // Letters some systems save decomposed (и and U+0306) become the
    // code page's (й), as in a UTF-8 listing.
    std::string composed;
    if (MayCompose(value.text)) ComposeUtf8(value.text, composed);
    const std::string& text = composed.empty() ? value.text : composed;
    std::string converted;
    CharsetProblem problem;
    if (target_.to_code_page.Convert(text, /*at_end=*/true, converted, problem) != text.size() ||
        problem.kind != CharsetProblem::Kind::kNone) {
      return ImportError{value.line, What(value) + ": " +
                                         CompileProblemText(problem, {"UTF-8", target_.code_page})};
    }
    if (converted.size() > kMaxImportedValue) {
      return ImportError{value.line,
                         What(value) + " is " + std::to_string(converted.size()) +
                             " bytes long in code page " + std::to_string(target_.code_page) +
                             "; a listing holds at most " + std::to_string(kMaxImportedValue)};
    }
    const std::size_t bad = converted.find_first_of(std::string_view("\r\n\0\x1A", 4));
    if (bad != std::string::npos) {
      return ImportError{value.line,
                         What(value) + " holds " +
                             (converted[bad] == '\r' || converted[bad] == '\n'
                                  ? std::string("a line break")
                                  : "the byte " + HexBytesText(converted.substr(bad, 1))) +
                             ", which a listing cannot hold"};
    }
    // The writer may read a whole scan block past a value's end.
    std::memcpy(padded_, converted.data(), converted.size());
    listing_.Tagged(tag, std::string_view(padded_, converted.size()));
    return std::nullopt;
  }

  static std::string What(const ImportedText& value) {
    return value.what.empty() ? std::string("a value") : std::string(value.what);
  }

  const ImportTarget& target_;
  ListingWriter listing_;
  char padded_[kMaxImportedValue + kScanBlock] = {};
};

}  // namespace

ImportResult ImportContacts(std::string_view input, ImportFormat format, const ImportTarget& target,
                            ByteSink& listing) {
  ImportResult result;
  ImportedBook book;
  result.error = format == ImportFormat::kVcard ? ReadVcards(input, book) : ReadCsv(input, book);
  if (result.error) return result;
  result.error = ListingOfBook(target, listing).Write(book);
  result.directories = book.directories.size();
  for (const ImportedDirectory& directory : book.directories) {
    result.entries += directory.entries.size();
  }
  result.left_out = book.left_out;
  result.line_breaks = book.line_breaks;
  return result;
}

}  // namespace kv::phonebook
