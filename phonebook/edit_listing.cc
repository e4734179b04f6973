#include "phonebook/edit_listing.h"

#include <memory>
#include <optional>
#include <string>

#include "common/charset/charset_stream.h"
#include "common/io/dos_text.h"
#include "common/platform/editor.h"
#include "phonebook/bookvert_check.h"
#include "phonebook/bookvert_report.h"
#include "phonebook/compile.h"

namespace kv::phonebook {
namespace {

// A ByteSink that keeps nothing: the decompile's report, and the check's.
class Nowhere : public SeekableSink {
 public:
  using ByteSink::Write;
  // Counts the bytes so that Position() advances as for a real sink; PatchAt() drops its bytes.
  void Write(const void*, std::size_t count) override { position_ += count; }
  std::uint64_t Position() const override { return position_; }
  void PatchAt(std::uint64_t, const void*, std::size_t) override {}

 private:
  std::uint64_t position_ = 0;
};

// The character set the edited listing is read in: the one its charset
// line names, else the one it was written in. An error is noted when the
// line names one that cannot be converted.
std::optional<ListingCharset> EditedCharset(std::string_view listing, const ListingCharset& written,
                                            ListingNotes& notes) {
  // Only the name can change here: a charset line keeps the written code page, and a listing
  // without one is read as it was written.
  ListingCharset charset = written;
  const std::optional<NamedCharset> named = FindCharsetLine(listing);
  if (!named) return charset;
  charset.name = named->name;
  // An empty result from CharsetCheck means the named set converts, so it is used.
  if (CharsetCheck(charset).empty()) return charset;
  notes.Add(NoteKind::kError, named->line, 0,
            "the listing names its character set " + named->name +
                ", which is unknown, or none that code page " + std::to_string(charset.code_page) +
                " converts to (" + KnownCharsetsHint() + ")");
  // After the note, no charset means the caller must not read the listing.
  return std::nullopt;
}

// A name from the phone book as the console shows it.
std::string Shown(std::string_view name, const NameDisplay& names) {
  // The console shows the name only up to its first zero byte, rendered through a DosTextWriter
  // into memory.
  MemorySink sink;
  DosTextWriter text(sink);
  names.Show(ListedText(name), text);
  return sink.bytes();
}

std::string EntriesText(int entries) {
  // For example, 1 gives "1 entry", and 0 or 2 give "0 entries" or "2 entries".
  return std::to_string(entries) + (entries == 1 ? " entry" : " entries");
}

}  // namespace

ListingCharset EditCharset(const ListingCharset& given) {
  ListingCharset charset = given;
  // A name given through --charset is used as it stands, without checking the editor's.
  if (charset.name) return charset;
  const std::string locale = EditorCharset();
  const std::string folded = FoldedCharsetName(locale);
  // In these cases the listing keeps the book's own bytes, because no conversion is needed.
  if (locale.empty() || folded == "ANSIX3.41968" || folded == "ASCII" || folded == "USASCII" ||
      NamesCodePage(locale, charset.code_page)) {
    return charset;
  }
  // Both directions must open: one writes the listing, the other reads the edited text back.
  if (OpenFromCodePage(charset.code_page, locale) && OpenToCodePage(locale, charset.code_page)) {
    charset.name = locale;
  }
  return charset;
}

std::string ListingForEdit(std::string_view book, const ListingCharset& charset,
                           const ProgramId& program, std::string& listing) {
  MemorySource source(book);
  ByteReader reader(source);
  MemorySink sink;
  Nowhere report;
  std::unique_ptr<CharsetConverter> converter;
  std::unique_ptr<ConvertingSink> converting;
  ByteSink* out = &sink;
  if (charset.name) {
    converter = OpenFromCodePage(charset.code_page, *charset.name);
    converting = std::make_unique<ConvertingSink>(sink, *converter);
    out = converting.get();
  }
  const DecompileResult result =
      Decompile(reader, *out, report, program, NamesAsTheyAre(), charset.name.value_or(""));
  // Finish() comes before problem() is read, so text still held by the converter is written and
  // checked too.
  if (converting) converting->Finish();
  if (result.status != DecompileResult::Status::kOk) {
    return "Error at byte " + std::to_string(result.bytes_read) + ": unexpected end of phonebook";
  }
  if (converting && converting->problem().kind != CharsetProblem::Kind::kNone) {
    return DecompileProblemText(converting->problem(), converting->problem_line(), charset);
  }
  // `listing` is filled only on success.
  listing = sink.bytes();
  return "";
}

Findings CheckEdited(std::string_view listing, const Options& options,
                     const ListingCharset& written, const std::string& shown_name,
                     const NameDisplay& names, ProtectedDirectories& kept) {
  ListingNotes notes(ListingNotes::kAll);
  if (std::optional<ListingCharset> charset = EditedCharset(listing, written, notes)) {
    // Makes directories taken by an earlier check or compile available again.
    kept.Reset();
    MemorySource raw(listing);
    LookAheadSource input(raw, kLookAhead);
    (void)CheckKeptListing(input, *charset, options, names, notes, kept);
  }
  Findings findings{notes.Lines(shown_name), notes.errors(), notes.warnings()};
  // Left-out directories are reported only for a listing with no errors.
  if (notes.errors() != 0) return findings;
  for (const KeptDirectory* gone : kept.Untaken()) {
    findings.lines.push_back(shown_name + ": warning: " + LeftOutText(*gone, names, false));
    ++findings.warnings;
  }
  return findings;
}

CompileResult CompileEdited(std::string_view listing, const ListingCharset& written,
                            SeekableSink& phonebook, ByteSink& report, const NameDisplay& names,
                            ProtectedDirectories& kept) {
  ListingNotes checked_before;
  // These notes are dropped, since CheckEdited has already reported any charset error.
  const std::optional<ListingCharset> charset = EditedCharset(listing, written, checked_before);
  if (!charset) {
    CompileResult refused;
    // With this refusal, problem stays empty and line stays 0.
    refused.status = CompileResult::Status::kBadListing;
    return refused;
  }
  kept.Reset();
  MemorySource raw(listing);
  if (!charset->name) {
    ByteReader reader(raw);
    // Compiles without notes and stops at the first error, because the check has already listed
    // every error.
    return Compile(reader, phonebook, report, names, nullptr, false, nullptr, &kept);
  }
  std::unique_ptr<CharsetConverter> converter = OpenToCodePage(*charset->name, charset->code_page);
  ConvertingSource source(raw, *converter, NamesUtf8(*charset->name));
  ByteReader reader(source);
  return Compile(reader, phonebook, report, names, nullptr, false, nullptr, &kept);
}

std::string LeftOutText(const KeptDirectory& gone, const NameDisplay& names, bool saved) {
  return "the password-protected directory " + Shown(gone.name, names) +
         (saved ? " is deleted" : " is not in the listing: saving deletes it") + ", with its " +
         EntriesText(gone.held);
}

}  // namespace kv::phonebook
