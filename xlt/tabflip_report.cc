/*
 * Runs tabflip's --check and --dump reports. Parse() turns the arguments into a ReportRequest.
 * Check() feeds each TableEvent from ReadTable() to a ReverseCheck and prints its report lines.
 * Dump() prints a line for each pair, with the characters when both sets are found. Both go
 * through Report, which opens and reads the input and writes lines to standard output through a
 * DosTextWriter, stopping the process on a failed open, read or write.
 */
#include "xlt/tabflip_report.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/charset/charset.h"
#include "common/io/dos_text.h"
#include "common/io/hex.h"
#include "common/io/input_file.h"
#include "common/platform/platform.h"
#include "common/program/command_line.h"
#include "common/program/diagnostics.h"
#include "common/program/runtime_error.h"
#include "xlt/character_set.h"
#include "xlt/glyph_text.h"
#include "xlt/table_check.h"

namespace kv::xlt {
namespace {

constexpr int kExitOk = 0;
// A reverse that is not exact and a refused command line share the status 1; only the message on
// standard error tells them apart.
constexpr int kExitNotExact = 1;
constexpr int kExitRefused = 1;

constexpr std::string_view kProgram = "tabflip";
constexpr std::string_view kStandardOutput = "standard output";
constexpr std::string_view kCheck = "--check";
constexpr std::string_view kDump = "--dump";
constexpr std::string_view kFromOption = "--from=";
constexpr std::string_view kToOption = "--to=";

// The places given with a failed open, read or write in the runtime-error message.
constexpr CodeLocation kOpenInput = {0x0002, 0x0010};
constexpr CodeLocation kReadInput = {0x0002, 0x0020};
constexpr CodeLocation kWriteReport = {0x0002, 0x0030};

struct ReportRequest {
  bool dump = false;
  std::string input;
  SetOptions sets;
};

std::optional<ReportRequest> Parse(int argc, const char* const* argv, std::string& problem) {
  ReportRequest request;
  // AsksForTableReport() has checked that argv[1] is --check or --dump, so anything but --dump is
  // --check; the scan starts after it.
  request.dump = argv[1] == kDump;
  bool have_input = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Take() may claim an argument and still set `problem`, such as a bad --from, which ends the
    // parse.
    if (request.sets.Take(argument, problem)) {
      if (!problem.empty()) return std::nullopt;
    } else if (LooksLikeOption(argument)) {
      problem = UnknownOption(argument);
      return std::nullopt;
    } else if (have_input) {
      problem = "a second table name '" + std::string(argument) + "'";
      return std::nullopt;
    } else {
      request.input = argument;
      have_input = true;
    }
  }
  if (!have_input) {
    problem = std::string(argv[1]) + ": the table to read is missing";
  } else if ((!request.sets.from.empty() || !request.sets.to.empty()) && !request.dump) {
    problem = "--from and --to go with --dump only";
  } else if (request.sets.from.empty() != request.sets.to.empty()) {
    problem = "--dump: give both --from=NAME and --to=NAME, or neither";
  }
  if (!problem.empty()) return std::nullopt;
  return request;
}

// The character sets of a dump with names.
struct DumpNames {
  CharacterSet from;
  CharacterSet to;
  std::optional<GlyphText> glyphs;
};

// Prints the fault with the option's name itself, so the caller only returns kExitRefused.
bool FindSet(std::string_view option, const std::string& name, CharacterSet& set) {
  const SetLookup found = FindCharacterSet(name, set);
  if (found == SetLookup::kFound) return true;
  PrintMessage(kProgram, SetLookupFault(option, name, found));
  return false;
}

class Report {
 public:
  Report(const TabflipSetting& setting, const std::string& input)
      : setting_(setting), input_(input), text_(setting.stdout_console) {}

  void Line(const std::string& line) {
    text_.Line(line);
    // A console that reports an error is flushed at once, so that a failed write stops the run
    // before the rest of a long dump is printed.
    if (setting_.stdout_console.error() != 0) Flush();
  }

  void Flush() {
    if (int error = setting_.stdout_console.Flush()) {
      StopOnFileError(setting_.stdout_console, error, FileOperation::kWrite, kWriteReport,
                      {kProgram, kStandardOutput});
    }
  }

  // Reads the table, handing each step to `visit`.
  void Read(const std::function<void(const TableEvent&)>& visit) {
    InputFile input;
    // A failed open stops the process before anything is read. A read error is looked at only
    // after ReadTable() returns, so `visit` has already seen the events before it.
    if (int error = input.Open(input_)) Stop(error, kOpenInput);
    ByteReader reader(input);
    ReadTable(reader, visit);
    if (int error = reader.error()) Stop(error, kReadInput);
  }

 private:
  [[noreturn]] void Stop(int error, CodeLocation where) {
    StopOnFileError(setting_.stdout_console, error, FileOperation::kRead, where,
                    {kProgram, input_});
  }

  // References: a Report must not outlive the setting or the input name it was built with.
  const TabflipSetting& setting_;
  const std::string& input_;
  DosTextWriter text_;
};

int Check(const ReportRequest& request, const TabflipSetting& setting) {
  ReverseCheck check;
  Report report(setting, request.input);
  report.Read([&check](const TableEvent& event) { check.Add(event); });
  for (const std::string& line : check.Report()) report.Line(line);
  report.Flush();
  return check.Exact() ? kExitOk : kExitNotExact;
}

std::string DumpLine(const XltPair& pair, const DumpNames* names) {
  std::string line = HexByte(pair.code) + " " + HexByte(pair.replacement);
  // Dump() sets `glyphs` whenever it sets `names`, so the dereference below holds.
  if (names) {
    line += "  " + CharacterText(names->from.characters[pair.code], *names->glyphs) + " -> " +
            CharacterText(names->to.characters[pair.replacement], *names->glyphs);
  }
  return line;
}

int Dump(const ReportRequest& request, const TabflipSetting& setting) {
  std::optional<DumpNames> names;
  if (!request.sets.from.empty()) {
    // Parse() has made sure --to is given along with --from.
    names.emplace();
    if (!FindSet(kFromOption, request.sets.from, names->from) ||
        !FindSet(kToOption, request.sets.to, names->to)) {
      return kExitRefused;
    }
    // A console that takes UTF-16 shows every character; any other shows
    // those of its character set.
    const bool wide = ScreenTextFor(setting.stdout_console.fd()) == ScreenText::kWideConsole &&
                      setting.stdout_console.UseWideConsole();
    names->glyphs.emplace(wide ? std::string("UTF-8") : LocaleCharset());
  }
  Report report(setting, request.input);
  report.Read([&](const TableEvent& event) {
    // Only pairs and an odd last byte are listed; a dropped CR LF or the end of the table prints
    // nothing.
    if (event.kind == TableEvent::Kind::kPair || event.kind == TableEvent::Kind::kOddByte) {
      report.Line(DumpLine(event.pair, names ? &*names : nullptr));
    }
  });
  report.Flush();
  return kExitOk;
}

}  // namespace

bool AsksForTableReport(int argc, const char* const* argv) {
  // --check or --dump with nothing after it falls to the reversal, where UsageFault() says the
  // table to read is missing.
  return argc >= 3 && (argv[1] == kCheck || argv[1] == kDump);
}

int RunTabflipReport(int argc, const char* const* argv, const TabflipSetting& setting) {
  std::string problem;
  std::optional<ReportRequest> request = Parse(argc, argv, problem);
  if (!request) {
    PrintUsageFault(kProgram, problem);
    return kExitRefused;
  }
  // Without --dump the request is a --check.
  return request->dump ? Dump(*request, setting) : Check(*request, setting);
}

}  // namespace kv::xlt
