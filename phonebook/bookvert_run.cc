#include "phonebook/bookvert_run.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/charset/charset_stream.h"
#include "common/charset/name_display.h"
#include "common/io/dos_text.h"
#include "common/io/input_file.h"
#include "common/output/safe_output.h"
#include "common/output/write_all.h"
#include "common/platform/platform.h"
#include "common/platform/status_line.h"
#include "common/program/backup_option.h"
#include "common/program/command_line.h"
#include "common/program/diagnostics.h"
#include "common/program/program_info.h"
#include "common/program/progress.h"
#include "common/program/version.h"
#include "contacts/contact_run.h"
#include "phonebook/bookvert_check.h"
#include "phonebook/bookvert_edit.h"
#include "phonebook/bookvert_outcome.h"
#include "phonebook/bookvert_report.h"
#include "phonebook/compile.h"
#include "phonebook/decompile.h"
#include "phonebook/listing_reader.h"
#include "phonebook/phonebook_check.h"
#include "phonebook/protected_scan.h"

namespace kv::phonebook {
namespace {

constexpr std::string_view kDefaultListing = "kvphn.lst";
constexpr std::string_view kDefaultPhonebook = "kv.phn";

constexpr std::string_view kHelp =
    "Usage: bookvert [--charset=NAME] [--codepage=N] INFILE [OUTFILE] [-R]\n"
    "       bookvert --check [--charset=NAME] [--codepage=N] INFILE [-R]\n"
    "       bookvert --export=FORMAT [--codepage=N] PHONEBOOK [OUT]\n"
    "       bookvert --import=FORMAT [--charset=NAME] [--codepage=N]\n"
    "                [--input-charset=NAME] [--replace-unmappable] FILE [LISTING]\n"
    "       bookvert --check --import=FORMAT [--codepage=N] [--input-charset=NAME] FILE\n"
    "       bookvert --edit [--charset=NAME] [--codepage=N] [PHONEBOOK]\n"
    "       bookvert --help | --version\n"
    "\n"
    "Decompiles the Korvane phone book INFILE into a text listing you can edit\n"
    "(OUTFILE, default kvphn.lst), or with -R compiles such a listing back into a\n"
    "phone book (OUTFILE, default kv.phn). OUTFILE is replaced only once the\n"
    "conversion has succeeded. Entries of password-protected directories are not\n"
    "listed: a phone book compiled from the listing has those directories empty.\n"
    "\n"
    "Options:\n"
    "  -R, -r          compile: INFILE is a listing, OUTFILE a phone book\n"
    "  --charset=NAME  the listing is in character set NAME (for example UTF-8),\n"
    "                  converted from and to the phone book's code page; without\n"
    "                  it the listing holds the phone book's bytes as they are\n"
    "  --codepage=N    the phone book's texts are in DOS code page N (default 866)\n"
    "  --check         read INFILE and list every problem on standard error (what\n"
    "                  a listing would not carry back, or with -R what compiling\n"
    "                  would change or refuse); writes no file; status 3 when\n"
    "                  it finds errors, else 0 (warnings alone pass)\n"
    "  --export=FORMAT write the contacts of PHONEBOOK in UTF-8 to OUT (default:\n"
    "                  its name with .vcf, .v4.vcf, .csv, .google.csv or\n"
    "                  .outlook.csv); FORMAT: vcard (3.0), vcard4, csv,\n"
    "                  csv-google, csv-outlook\n"
    "  --import=FORMAT read the contacts of FILE (FORMAT vcard or csv) into a\n"
    "                  listing (LISTING, default FILE's name with .lst) that -R\n"
    "                  compiles; with --check, only list its problems\n"
    "  --input-charset=NAME\n"
    "                  FILE is in character set NAME (default UTF-8, or UTF-16\n"
    "                  by its byte-order mark)\n"
    "  --replace-unmappable\n"
    "                  write a look-alike or '?' for a character the code page\n"
    "                  lacks, each one a warning\n"
    "  --edit          edit PHONEBOOK (default kv.phn) in $VISUAL or $EDITOR,\n"
    "                  checked before it is saved (keeping a backup), its\n"
    "                  password-protected directories kept whole\n"
    "  --backup[=CONTROL]\n"
    "                  keep the OUTFILE a run replaces: CONTROL numbered or t\n"
    "                  (OUTFILE.~N~), simple or never (OUTFILE~), existing or nil\n"
    "                  (numbered where there are numbered backups, else simple;\n"
    "                  the default, or VERSION_CONTROL's), none or off\n"
    "  --suffix=SUFFIX the suffix of a simple backup instead of ~ (or of\n"
    "                  SIMPLE_BACKUP_SUFFIX); implies --backup\n"
    "  --help          show this help and stop\n"
    "  --version       show the version and stop\n"
    "\n"
    "Exit status: 0 converted; 1 bad command line (usage shown); 2 a file cannot\n"
    "be opened or read, or INFILE and OUTFILE are one file; 3 the listing breaks\n"
    "its rules or cannot be converted, the phone book is cut short, or a contact\n"
    "file cannot be imported; 4 OUTFILE cannot be written. The reason for 2 and 4\n"
    "follows on standard error.\n"
    "\n";

void PrintBanner(DosTextWriter& text) {
  text.Line();
  text.Line("*** " + std::string(kProgram.name) + " " + std::string(kProgram.version) + " ***");
}

int Usage(DosTextWriter& text) {
  const std::string name(kProgram.name);
  text.Line("Usage:");
  text.Line("  " + name + " infile [outfile] [-R]");
  text.Line("  infile  - KV phonebook");
  text.Line("  outfile - output plain text file");
  text.Line("  -R  - reverse key:");
  text.Line("    infile  - text file, produced by " + name);
  text.Line("    outfile - KV phonebook");
  return kExitUsage;
}

// The input and output of one conversion, opened in that order, with the
// messages and statuses for files that cannot be used.
struct ConversionFiles {
  InputFile input;
  SafeOutputFile output;

  // Returns 0 when both are ready, else the exit status (message printed).
  int Open(const std::string& input_name, const std::string& output_name,
           const BackupPolicy& backup, Console& console) {
    if (int error = input.Open(input_name)) return CantOpen(console, input_name, error);
    // Converting a file onto itself would lose it (and a protected
    // directory's entries for good).
    if (NameSameFile(input_name, output_name)) {
      DosTextWriter(console).Line("Input and output are the same file: " +
                                  DisplayName(output_name, console.fd()));
      console.BreakLineFor(STDERR_FILENO);
      PrintProblem(kCommand, output_name, "input and output are the same file");
      return kExitCantOpen;
    }
    if (int error = output.Open(output_name)) return CantOpen(console, output_name, error);
    output.SetBackup(backup, input_name);
    return 0;
  }

  // Puts the output in place; returns 0 or the exit status (message printed).
  // The console goes out first, so that a listing sent to /dev/stdout
  // follows the report lines instead of cutting into them; a console that
  // cannot be written stops the run with nothing committed.
  int Commit(const std::string& output_name, Console& console) {
    if (console.Flush() != 0) return ConsoleFailed(console);
    // The input is read: the progress is over, and the output may go to the
    // terminal itself (/dev/stdout).
    EndStatusLine();
    int error = output.Commit();
    if (error == 0) return 0;
    DosTextWriter(console).Line("Error writing " + DisplayName(output_name, console.fd()));
    Reason(console, output.FailedName(output_name), error);
    return kExitWriteFailed;
  }
};

// What the phone book about to be replaced holds that a listing cannot.
struct OldPhonebook {
  int protected_with_entries = 0;
  int error = 0;  // why it could not be checked, or 0
};

// What a direction works with besides its two files.
struct RunContext {
  const Options& options;
  const std::string& output_name;
  Console& console;
  const NameDisplay& names;          // on the console
  const NameDisplay& message_names;  // in the lines on standard error
  const OldPhonebook& old_phonebook;
  ByteSource& input;  // the input file's bytes, the progress shown as they come
};

// One direction: decompiling or compiling.
struct Direction {
  std::string_view verb;            // "Decompiling" or "Compiling"
  std::string_view default_output;  // used when no output name was given
  Outcome (*convert)(ConversionFiles& files, const RunContext& run);
  bool replaces_phonebook;  // the old output is looked at before it is opened
};

std::string ProtectedInListingWarning(int count, const std::string& phonebook) {
  return std::to_string(count) + " password-protected director" +
         (count == 1 ? "y is" : "ies are") +
         " listed without entries; a phone book compiled from this listing has " +
         (count == 1 ? "it" : "them") + " empty, so keep " + phonebook;
}

Outcome DecompileInto(ConversionFiles& files, const RunContext& run) {
  const ListingCharset& charset = run.options.charset;
  std::unique_ptr<CharsetConverter> converter;
  std::unique_ptr<ConvertingSink> converting;
  ByteSink* listing = &files.output;
  if (charset.name) {
    converter = OpenFromCodePage(charset.code_page, *charset.name);
    if (!converter) return BadInput(CharsetCheck(charset));
    converting = std::make_unique<ConvertingSink>(files.output, *converter);
    listing = converting.get();
  }
  ByteReader reader(run.input);
  WarnIfListing(reader, run.options, run.console);
  DecompileResult result =
      Decompile(reader, *listing, run.console, kProgram, run.names, charset.name.value_or(""));
  if (converting) converting->Finish();
  switch (result.status) {
    case DecompileResult::Status::kOk:
      break;
    case DecompileResult::Status::kTruncated:
      return BadInput("Error at byte " + std::to_string(result.bytes_read) +
                      ": unexpected end of phonebook");
    case DecompileResult::Status::kReadFailed:
      return ReadFailed(result.error);
  }
  if (converting && converting->problem().kind != CharsetProblem::Kind::kNone) {
    return BadInput(
        DecompileProblemText(converting->problem(), converting->problem_line(), charset));
  }
  Outcome outcome = Converted("End of decompilation");
  if (result.protected_directories > 0) {
    outcome.warnings.push_back(
        ProtectedInListingWarning(result.protected_directories, WarningName(run.options.input)));
  }
  return outcome;
}

Outcome CompileOutcome(const CompileResult& result) {
  switch (result.status) {
    case CompileResult::Status::kOk:
      break;
    case CompileResult::Status::kBadListing:
      return BadInput(CompileErrorText(result));
    case CompileResult::Status::kReadFailed:
      return ReadFailed(result.error);
  }
  return Converted("End of compilation. Directories [" + std::to_string(result.directories) + "]");
}

// Compiles a listing in a character set: the user's, or the one it names.
Outcome CompileConverted(ByteSource& input, const ListingCharset& charset, ConversionFiles& files,
                         const RunContext& run) {
  std::unique_ptr<CharsetConverter> converter = OpenToCodePage(*charset.name, charset.code_page);
  if (!converter) return BadInput(CharsetCheck(charset));
  ConvertingSource source(input, *converter, NamesUtf8(*charset.name));
  ByteReader reader(source);
  ListingNotes notes;
  CompileResult result = Compile(reader, files.output, run.console, run.names, &notes,
                                 /*past_errors=*/false, &run.message_names);
  const CharsetProblem& problem = source.problem();
  if (result.status == CompileResult::Status::kReadFailed &&
      problem.kind != CharsetProblem::Kind::kNone) {
    const std::string text = CompileProblemText(problem, charset);
    notes.DropFrom(source.problem_line());
    notes.Add(NoteKind::kError, source.problem_line(), 0,
              text + CodePageListingHint(problem, charset));
    Outcome outcome =
        BadInput("Error in line " + std::to_string(source.problem_line()) + ": " + text);
    outcome.notes = notes.Lines(DisplayName(run.options.input, STDERR_FILENO));
    return outcome;
  }
  Outcome outcome = CompileOutcome(result);
  outcome.notes = notes.Lines(DisplayName(run.options.input, STDERR_FILENO));
  return outcome;
}

// Compiles a listing that holds the phone book's bytes. One that looks like
// UTF-8 is said to be so before anything is converted, with the fix; in any
// other, each line that holds UTF-8 gets a note.
Outcome CompilePlain(LookAheadSource& input, ConversionFiles& files, const RunContext& run) {
  ListingNotes notes;
  if (LooksLikeUtf8(input.start(), input.whole())) {
    run.console.BreakLineFor(STDERR_FILENO);
    PrintWarning(kCommand, WarningName(run.options.input) + " " + LooksLikeUtf8Text(run.options));
  } else {
    notes.WatchUtf8Lines();
  }
  ByteReader reader(input);
  Outcome outcome = CompileOutcome(Compile(reader, files.output, run.console, run.names, &notes,
                                           /*past_errors=*/false, &run.message_names));
  outcome.notes = notes.Lines(DisplayName(run.options.input, STDERR_FILENO));
  return outcome;
}

// The protected directories holding entries in the phone book about to be
// replaced (none when there is no phone book). Only a regular file is
// looked at: reading a device or a stream (/dev/stdout) could wait for ever,
// or take bytes meant for someone else. Checked before any file of the run
// is opened, so that a low limit on open files leaves one for it.
OldPhonebook CheckOldPhonebook(const std::string& phonebook) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(phonebook, ignored)) return {};
  InputFile existing;
  if (int error = existing.Open(phonebook)) return {0, error};
  ByteReader reader(existing);
  const std::optional<int> count = CountProtectedWithEntries(reader);
  if (existing.error() != 0) return {0, existing.error()};
  return {count.value_or(0), 0};
}

Outcome CompileInto(ConversionFiles& files, const RunContext& run) {
  const int emptied = run.old_phonebook.protected_with_entries;
  // The start is looked at before anything is converted: for the character
  // set its header names, and whether it looks like UTF-8.
  LookAheadSource input(run.input, kLookAhead);
  WarnIfPhonebook(input.start(), run.options, run.console);
  ListingCharset charset;
  const std::string refusal = ListingCharsetFor(input.start(), run.options, charset);
  if (!refusal.empty()) return Refused(refusal);
  Outcome outcome =
      charset.name ? CompileConverted(input, charset, files, run) : CompilePlain(input, files, run);
  if (outcome.kind == Outcome::Kind::kConverted && run.old_phonebook.error != 0) {
    outcome.warnings.push_back(WarningName(run.output_name) +
                               " could not be checked for password-protected directories holding " +
                               "entries (" + ErrorText(run.old_phonebook.error) +
                               "); a listing cannot hold those, so any it had are now empty");
  }
  if (outcome.kind == Outcome::Kind::kConverted && emptied > 0) {
    outcome.warnings.push_back(WarningName(run.output_name) + " had " + std::to_string(emptied) +
                               " password-protected director" + (emptied == 1 ? "y" : "ies") +
                               " holding entries; a listing cannot hold those, so " +
                               (emptied == 1 ? "it is" : "they are") + " now empty");
  }
  return outcome;
}

constexpr Direction kDecompiling = {"Decompiling", kDefaultListing, DecompileInto, false};
// A listing error leaves no output behind: the default target is Korvane's
// live phone book, which a typo in the listing must not destroy.
constexpr Direction kCompiling = {"Compiling", kDefaultPhonebook, CompileInto, true};

Outcome ExportInto(ConversionFiles& files, const RunContext& run) {
  return ExportRun(run.input, files.output, *run.options.export_format,
                   run.options.charset.code_page);
}

Outcome ImportInto(ConversionFiles& files, const RunContext& run) {
  const std::string name = WarningName(run.options.input);
  return ImportRun(run.input, files.output, ImportOptionsOf(run.options, name));
}

// The export's and the import's outputs are named after their inputs
// (Convert() is given them).
constexpr Direction kExporting = {"Exporting", "", ExportInto, false};
constexpr Direction kImporting = {"Importing", "", ImportInto, false};

void PrintWarnings(const Outcome& outcome, Console& console) {
  console.BreakLineFor(STDERR_FILENO);
  for (const std::string& note : outcome.notes) PrintMessage(kCommand, note);
  for (const std::string& warning : outcome.warnings) PrintWarning(kCommand, warning);
}

// A backup kept though none was asked for: said once its name is chosen,
// before the phone book is replaced.
void AnnounceUnaskedBackup(SafeOutputFile& output, const std::string& output_name,
                           int protected_with_entries) {
  output.OnBackup([output_name, count = protected_with_entries](const std::string& backup) {
    PrintWarning(kCommand, WarningName(output_name) + " has " + std::to_string(count) +
                               " password-protected director" + (count == 1 ? "y" : "ies") +
                               " holding entries, which a listing cannot hold; it is kept as " +
                               WarningName(backup) + " (--backup=none keeps no backup)");
  });
}

// Both directions: announce, open, convert, commit, close.
int Convert(const Direction& direction, const Options& options, Console& console,
            const NameDisplay& names, const NameDisplay& message_names) {
  DosTextWriter text(console);
  const std::string output_name = options.output.value_or(std::string(direction.default_output));
  text.Line(std::string(direction.verb) + " " + DisplayName(options.input, console.fd()) + " to " +
            DisplayName(output_name, console.fd()) + " ");

  const OldPhonebook old_phonebook =
      direction.replaces_phonebook ? CheckOldPhonebook(output_name) : OldPhonebook{};
  const BackupPolicy backup =
      BackupToKeep(options.backup, old_phonebook.protected_with_entries > 0);
  ConversionFiles files;
  if (int status = files.Open(options.input, output_name, backup, console)) {
    return status;
  }
  ProgressSource input(files.input, SizeOf(files.input));
  Outcome outcome = direction.convert(
      files, {options, output_name, console, names, message_names, old_phonebook, input});
  // The input is read: the progress is over.
  EndStatusLine();
  switch (outcome.kind) {
    case Outcome::Kind::kConverted:
      break;
    case Outcome::Kind::kBadInput:
      text.Line(outcome.message);
      PrintWarnings(outcome, console);
      return kExitBadInput;
    case Outcome::Kind::kReadFailed:
      text.Line("Error reading " + DisplayName(options.input, console.fd()));
      Reason(console, options.input, outcome.error);
      PrintWarnings(outcome, console);
      return kExitCantOpen;
    case Outcome::Kind::kRefused:
      console.BreakLineFor(STDERR_FILENO);
      PrintMessage(kCommand, outcome.message);
      return kExitUsage;
  }
  if (!options.backup.given && backup.mode != BackupMode::kNone) {
    AnnounceUnaskedBackup(files.output, output_name, old_phonebook.protected_with_entries);
  }
  if (int status = files.Commit(output_name, console)) return status;
  text.Line(outcome.closing);
  if (console.Flush() != 0) return ConsoleFailed(console);
  PrintWarnings(outcome, console);
  return kExitOk;
}

}  // namespace

// Nothing here allocates: the heap has just refused.
int BookvertOutOfMemory(Console& console) {
  SafeOutputFile::AbandonPending();
  EndStatusLine();
  (void)console.Flush();
  static constexpr char kLine[] = "Not enough memory\r\n";
  (void)WriteAll(console.fd(), kLine, sizeof kLine - 1);
  PrintOutOfMemory(kCommand);
  return kExitWriteFailed;
}

int RunBookvert(int argc, const char* const* argv, Console& console) {
  const BackupOptions backup = TakeBackupOptions(argc, argv);
  argc = backup.argc();
  argv = backup.argv();
  if (auto status = HandleInfoOption(argc, argv, kCommand, kProgram.version, kHelp, console))
    return *status;
  std::string problem = backup.fault;
  std::optional<Options> options;
  if (problem.empty()) options = ParseArguments(argc, argv, &problem);
  // Standard output carries the output alone: the banner and the report
  // go to standard error.
  if (options && options->output && NamesStandardOutput(*options->output)) {
    console.SendTo(STDERR_FILENO);
  }
  DosTextWriter text(console);
  PrintBanner(text);
  if (options) {
    options->backup = static_cast<const BackupRequest&>(backup);
    problem = CharsetCheck(options->charset);
    if (problem.empty() && options->input_charset &&
        !OpenCharsets(*options->input_charset, "UTF-8")) {
      problem = "--input-charset=" + *options->input_charset + ": unknown character set (" +
                KnownCharsetsHint() + ")";
    }
  }
  if (!options || !problem.empty()) {
    const int status = Usage(text);
    console.BreakLineFor(STDERR_FILENO);
    PrintUsageFault(kCommand, problem);
    return status;
  }
  std::unique_ptr<NameDisplay> terminal = NameDisplayFor(console.fd(), options->charset.code_page);
  const NameDisplay& names = terminal ? *terminal : NamesAsTheyAre();
  // Names in warnings and notes follow the locale wherever they go.
  const std::unique_ptr<NameDisplay> messages = NameDisplayForMessages(options->charset.code_page);
  if (options->check) return RunCheck(*options, console, *messages);
  if (options->edit) return EditPhonebook(*options, console, names, *messages, kProgram);
  if (options->export_format && !options->output) {
    options->output = DefaultExportName(options->input, *options->export_format);
  }
  if (options->import_format && !options->output) {
    options->output = DefaultImportName(options->input);
  }
  if (options->export_format || options->import_format) {
    return Convert(options->export_format ? kExporting : kImporting, *options, console, names,
                   *messages);
  }
  return Convert(options->reverse ? kCompiling : kDecompiling, *options, console, names, *messages);
}

}  // namespace kv::phonebook
