#include "phonebook/bookvert_run.h"

#include <unistd.h>

#include <string_view>

#include "common/diagnostics.h"
#include "common/dos_text.h"
#include "common/input_file.h"
#include "common/platform.h"
#include "common/safe_output.h"
#include "common/version.h"
#include "phonebook/compile.h"
#include "phonebook/decompile.h"

namespace kv::phonebook {
namespace {

constexpr ProgramId kProgram = {"Bookvert", kPackageVersionTag};
constexpr std::string_view kDefaultListing = "kvphn.lst";
constexpr std::string_view kDefaultPhonebook = "kv.phn";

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

// The console itself cannot be written (a full disk behind `>`, a closed
// stream): said on standard error, since standard output may be the console.
int ConsoleFailed(Console& console) {
  Console error_stream(STDERR_FILENO);
  DosTextWriter(error_stream).Line("Error writing " + console.name());
  (void)error_stream.Flush();
  PrintReason("bookvert", console.name(), console.error());
  return kExitWriteFailed;
}

int CantOpen(DosTextWriter& text, const std::string& name) {
  text.Write("Can't open " + DisplayName(name));
  return kExitCantOpen;
}

// The input and output of one conversion, opened in that order, with the
// messages and statuses for files that cannot be used.
struct ConversionFiles {
  InputFile input;
  SafeOutputFile output;

  // Returns 0 when both are ready, else the exit status (message printed).
  int Open(const std::string& input_name, const std::string& output_name, DosTextWriter& text) {
    if (input.Open(input_name) != 0) return CantOpen(text, input_name);
    // Converting a file onto itself would lose it (and a protected
    // directory's entries for good).
    if (NameSameFile(input_name, output_name)) {
      text.Line("Input and output are the same file: " + DisplayName(output_name));
      return kExitCantOpen;
    }
    if (output.Open(output_name) != 0) return CantOpen(text, output_name);
    return 0;
  }

  // Puts the output in place; returns 0 or the exit status (message printed).
  // The console goes out first, so that a listing sent to /dev/stdout
  // follows the report lines instead of cutting into them; a console that
  // cannot be written stops the run with nothing committed.
  int Commit(const std::string& output_name, Console& console) {
    if (console.Flush() != 0) return ConsoleFailed(console);
    if (output.Commit() == 0) return 0;
    DosTextWriter text(console);
    text.Line("Error writing " + DisplayName(output_name));
    return kExitWriteFailed;
  }
};

// What one direction of Bookvert makes of its input, for the shared run
// below to report.
struct Outcome {
  enum class Kind {
    kConverted,   // closing: the last console line
    kBadInput,    // message: the error line (status 3)
    kReadFailed,  // the input could not be read (status 2)
  };
  Kind kind = Kind::kConverted;
  std::string closing;
  std::string message;
};

// One direction: decompiling or compiling.
struct Direction {
  std::string_view verb;            // "Decompiling" or "Compiling"
  std::string_view default_output;  // used when no output name was given
  Outcome (*convert)(ByteReader& input, SafeOutputFile& output, Console& console);
};

Outcome DecompileInto(ByteReader& input, SafeOutputFile& output, Console& console) {
  DecompileResult result = Decompile(input, output, console, kProgram);
  switch (result.status) {
    case DecompileResult::Status::kOk:
      break;
    case DecompileResult::Status::kTruncated:
      return {
          Outcome::Kind::kBadInput, "",
          "Error at byte " + std::to_string(result.bytes_read) + ": unexpected end of phonebook"};
    case DecompileResult::Status::kReadFailed:
      return {Outcome::Kind::kReadFailed, "", ""};
  }
  return {Outcome::Kind::kConverted, "End of decompilation", ""};
}

Outcome CompileInto(ByteReader& input, SafeOutputFile& output, Console& console) {
  CompileResult result = Compile(input, output, console);
  switch (result.status) {
    case CompileResult::Status::kOk:
      break;
    case CompileResult::Status::kBadListing:
      return {Outcome::Kind::kBadInput, "", CompileErrorText(result)};
    case CompileResult::Status::kReadFailed:
      return {Outcome::Kind::kReadFailed, "", ""};
  }
  return {Outcome::Kind::kConverted,
          "End of compilation. Directories [" + std::to_string(result.directories) + "]", ""};
}

constexpr Direction kDecompiling = {"Decompiling", kDefaultListing, DecompileInto};
// A listing error leaves no output behind: the default target is Korvane's
// live phone book, which a typo in the listing must not destroy.
constexpr Direction kCompiling = {"Compiling", kDefaultPhonebook, CompileInto};

// Both directions: announce, open, convert, commit, close.
int Convert(const Direction& direction, const Options& options, Console& console) {
  DosTextWriter text(console);
  const std::string output_name = options.output.value_or(std::string(direction.default_output));
  text.Line(std::string(direction.verb) + " " + DisplayName(options.input) + " to " +
            DisplayName(output_name) + " ");

  ConversionFiles files;
  if (int status = files.Open(options.input, output_name, text)) return status;
  ByteReader reader(files.input);
  Outcome outcome = direction.convert(reader, files.output, console);
  switch (outcome.kind) {
    case Outcome::Kind::kConverted:
      break;
    case Outcome::Kind::kBadInput:
      text.Line(outcome.message);
      return kExitBadInput;
    case Outcome::Kind::kReadFailed:
      text.Line("Error reading " + DisplayName(options.input));
      return kExitCantOpen;
  }
  if (int status = files.Commit(output_name, console)) return status;
  text.Line(outcome.closing);
  if (console.Flush() != 0) return ConsoleFailed(console);
  return kExitOk;
}

}  // namespace

std::optional<Options> ParseArguments(int argc, const char* const* argv) {
  Options options;
  bool have_input = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!argument.empty() && argument[0] == '-') {
      // Only the second character counts: -R, -r and -Rx all set the key.
      if (argument.size() < 2 || (argument[1] != 'R' && argument[1] != 'r')) return std::nullopt;
      options.reverse = true;
    } else if (!have_input) {
      options.input = argument;
      have_input = true;
    } else if (!options.output) {
      options.output = std::string(argument);
    } else {
      return std::nullopt;
    }
  }
  if (!have_input) return std::nullopt;
  return options;
}

int RunBookvert(int argc, const char* const* argv, Console& console) {
  DosTextWriter text(console);
  PrintBanner(text);
  std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) return Usage(text);
  return Convert(options->reverse ? kCompiling : kDecompiling, *options, console);
}

}  // namespace kv::phonebook
