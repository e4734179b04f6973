#include "phonebook/bookvert_check.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "common/charset/charset_stream.h"
#include "common/io/dos_text.h"
#include "common/io/input_file.h"
#include "common/platform/platform.h"
#include "common/platform/status_line.h"
#include "common/program/diagnostics.h"
#include "common/program/progress.h"
#include "phonebook/bookvert_report.h"
#include "phonebook/bookvert_run.h"
#include "phonebook/compile.h"
#include "phonebook/listing_notes.h"
#include "phonebook/phonebook_check.h"

namespace kv::phonebook {
namespace {

// Writes nothing: the phone book a listing check compiles, and its console.
class NowhereSink : public SeekableSink {
 public:
  using ByteSink::Write;
  void Write(const void*, std::size_t count) override { position_ += count; }
  std::uint64_t Position() const override { return position_; }
  void PatchAt(std::uint64_t, const void*, std::size_t) override {}
  int error() const override { return 0; }

 private:
  std::uint64_t position_ = 0;
};

// The listing `input` compiled to nowhere, every problem noted. Returns the
// errno of a failed read, or 0.
int CheckListing(LookAheadSource& input, const ListingCharset& charset, const Options& options,
                 const NameDisplay& names, ListingNotes& notes, KeptDirectories* kept = nullptr) {
  NowhereSink phonebook, console;
  if (charset.name) {
    std::unique_ptr<CharsetConverter> converter = OpenToCodePage(*charset.name, charset.code_page);
    ConvertingSource source(input, *converter, NamesUtf8(*charset.name));
    // Every character that will not convert is an error of its own line;
    // the check goes on after it, the character read as '?'.
    source.GoOnPastProblems([&notes, &charset](const CharsetProblem& problem, std::uint64_t line) {
      notes.AddAhead(NoteKind::kError, line,
                     CompileProblemText(problem, charset) + CodePageListingHint(problem, charset));
    });
    ByteReader reader(source);
    (void)Compile(reader, phonebook, console, names, &notes, /*past_errors=*/true, nullptr, kept);
    return source.error();
  }
  if (LooksLikeUtf8(input.start(), input.whole())) {
    notes.Add(NoteKind::kLooksUtf8, 0, 0, LooksLikeUtf8Text(options));
  } else {
    notes.WatchUtf8Lines();
  }
  ByteReader reader(input);
  (void)Compile(reader, phonebook, console, names, &notes, /*past_errors=*/true, nullptr, kept);
  return reader.error();
}

// The phone book `input` read through, every problem noted.
int CheckBook(ByteSource& input, const Options& options, Console& console, const NameDisplay& names,
              ListingNotes& notes) {
  std::unique_ptr<CharsetConverter> converter;
  CheckCharset charset;
  if (options.charset.name) {
    converter = OpenFromCodePage(options.charset.code_page, *options.charset.name);
    charset = {converter.get(), *options.charset.name, options.charset.code_page};
  }
  ByteReader reader(input);
  WarnIfListing(reader, options, console);
  return CheckPhonebook(reader, notes, names, charset);
}

// "kv.phn: 2 errors, 1 warning", or "kv.phn: nothing to report".
std::string CheckSummary(const std::string& name, const ListingNotes& notes) {
  if (notes.errors() == 0 && notes.warnings() == 0) return name + ": nothing to report";
  const auto count = [](std::uint64_t n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  return name + ": " + count(notes.errors(), "error") + ", " + count(notes.warnings(), "warning");
}

// --check --import: the import run to nowhere, its problems listed.
int CheckImport(ByteSource& input, const Options& options, Console& console) {
  DosTextWriter text(console);
  NowhereSink nowhere;
  const std::string name = WarningName(options.input);
  ImportCounts counts;
  const Outcome outcome = ImportRun(input, nowhere, ImportOptionsOf(options, name), &counts);
  if (outcome.kind == Outcome::Kind::kReadFailed) {
    text.Line("Error reading " + DisplayName(options.input, console.fd()));
    Reason(console, options.input, outcome.error);
    return kExitCantOpen;
  }
  if (console.Flush() != 0) return ConsoleFailed(console);
  for (const std::string& line : outcome.notes) PrintMessage(kCommand, line);
  for (const std::string& warning : outcome.warnings) PrintWarning(kCommand, warning);
  const auto count = [](std::uint64_t n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  const std::string shown = DisplayName(options.input, console.fd());
  text.Line(counts.errors == 0 && counts.warnings == 0
                ? shown + ": nothing to report"
                : shown + ": " + count(counts.errors, "error") + ", " +
                      count(counts.warnings, "warning"));
  if (console.Flush() != 0) return ConsoleFailed(console);
  return counts.errors == 0 ? kExitOk : kExitBadInput;
}

}  // namespace

int RunCheck(const Options& options, Console& console, const NameDisplay& names) {
  DosTextWriter text(console);
  text.Line("Checking " + DisplayName(options.input, console.fd()) + " ");
  InputFile file;
  if (int error = file.Open(options.input)) return CantOpen(console, options.input, error);
  ProgressSource input(file, SizeOf(file));
  if (options.import_format) return CheckImport(input, options, console);
  // Each problem goes out as it is found (after the lines of standard
  // output before it): however many there are, none is kept.
  const std::string shown_name = DisplayName(options.input, STDERR_FILENO);
  ListingNotes notes([&console, &shown_name](const ListingNote& note) {
    (void)console.Flush();
    PrintMessage(kCommand, ListingNotes::NoteLine(shown_name, note));
  });
  int error = 0;
  if (options.reverse) {
    LookAheadSource start(input, kLookAhead);
    WarnIfPhonebook(start.start(), options, console);
    ListingCharset charset;
    const std::string refusal = ListingCharsetFor(start.start(), options, charset);
    if (!refusal.empty()) {
      console.BreakLineFor(STDERR_FILENO);
      PrintMessage(kCommand, refusal);
      return kExitUsage;
    }
    error = CheckListing(start, charset, options, names, notes);
  } else {
    error = CheckBook(input, options, console, names, notes);
  }
  // The input is read: the progress is over.
  EndStatusLine();
  // The problems, then the summary (or the failed read), in the order a
  // terminal shows them.
  notes.Flush();
  if (error != 0) {
    text.Line("Error reading " + DisplayName(options.input, console.fd()));
    Reason(console, options.input, error);
    return kExitCantOpen;
  }
  if (console.Flush() != 0) return ConsoleFailed(console);
  for (const std::string& line : notes.OmittedLines(shown_name)) PrintMessage(kCommand, line);
  text.Line(CheckSummary(DisplayName(options.input, console.fd()), notes));
  if (console.Flush() != 0) return ConsoleFailed(console);
  // Warnings alone pass: they say what a listing changes, not that it fails.
  return notes.errors() == 0 ? kExitOk : kExitBadInput;
}

int CheckKeptListing(LookAheadSource& input, const ListingCharset& charset, const Options& options,
                     const NameDisplay& names, ListingNotes& notes, KeptDirectories& kept) {
  return CheckListing(input, charset, options, names, notes, &kept);
}

}  // namespace kv::phonebook
