/*
 * Builds an XLT table from two character sets instead of an XLAT file. RunMapforgeSets parses the
 * command line with ParseSetsRequest and looks up both sets. It then settles the output name,
 * either the one given or DefaultTableName. BuildTable applies the --unmapped policy, and any
 * status other than kBuilt is refused before a file is created. A built table goes through
 * SafeOutputFile, then "Successful." goes to the console, then the inexact codes are listed
 * through PrintMessage. Each refusal flushes the console first, so the banner always comes out
 * before the message.
 */
#include "xlt/mapforge_sets.h"

#include <string_view>

#include "common/charset/charset.h"
#include "common/io/dos_text.h"
#include "common/io/hex.h"
#include "common/output/safe_output.h"
#include "common/program/command_line.h"
#include "common/program/diagnostics.h"
#include "common/program/runtime_error.h"
#include "xlt/glyph_text.h"

namespace kv::xlt {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;

constexpr std::string_view kProgram = "mapforge";
// The prefixes include '=', so a bare "--from" or "--unmapped" does not match them here and
// OptionFault deals with it instead.
constexpr std::string_view kFromOption = "--from=";
constexpr std::string_view kToOption = "--to=";
constexpr std::string_view kUnmappedOption = "--unmapped=";
constexpr std::string_view kSubstPolicy = "subst=";

// Segment 0001 is the console, as for an XLAT file; 0004 the table built
// from character sets.
constexpr CodeLocation kPrintCreatingAt{0x0001, 0x0060};
constexpr CodeLocation kPrintReportAt{0x0001, 0x0070};
constexpr CodeLocation kCreateOutputAt{0x0004, 0x0010};
constexpr CodeLocation kWriteOutputAt{0x0004, 0x0020};
constexpr CodeLocation kCloseOutputAt{0x0004, 0x0030};

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "lookalike", "reversible", "subst=XX", "fail"; false for anything else.
bool ParsePolicy(std::string_view text, Policy& policy) {
  if (text == "lookalike") {
    policy.kind = Unmapped::kLookalike;
  } else if (text == "reversible") {
    policy.kind = Unmapped::kReversible;
  } else if (text == "fail") {
    policy.kind = Unmapped::kFail;
  } else if (StartsWith(text, kSubstPolicy)) {
    // One or two hex digits: "subst=3F" gives 3*16+15 = 63. "subst=" and "subst=100" are refused,
    // and the largest value, FF, fits the byte.
    const std::string_view hex = text.substr(kSubstPolicy.size());
    if (hex.empty() || hex.size() > 2) return false;
    int value = 0;
    for (char c : hex) {
      // A bad digit returns before policy is touched, so a rejected subst leaves the earlier
      // policy as it was.
      if (HexDigit(c) < 0) return false;
      value = value * 16 + HexDigit(c);
    }
    policy.kind = Unmapped::kSubstitute;
    policy.substitute = static_cast<std::uint8_t>(value);
  } else {
    return false;
  }
  return true;
}

void PrintLine(Console& console, std::string_view line, CodeLocation where) {
  DosTextWriter(console).Line(line);
  if (int error = console.Flush()) {
    StopOnFileError(console, error, FileOperation::kWrite, where, {kProgram, console.name()});
  }
}

// Says why nothing is written; the console's text goes out first.
int Refuse(Console& console, std::string_view text) {
  (void)console.Flush();
  // The flush's failure is discarded: the refusal is already the outcome, and exit status 1 is
  // returned either way.
  PrintMessage(kProgram, text);
  return kExitRefused;
}

// One line per inexact code: its hex and character in --from, then "->", then the replacement
// byte, plus that byte's glyph in --to when the locale can show it.
std::string CodeLine(const InexactCode& code, const CharacterSet& to, const GlyphText& glyphs) {
  std::string line = HexByte(code.code) + " " + CharacterText(code.character, glyphs) + " -> " +
                     HexByte(code.replacement);
  const std::string glyph = glyphs.Of(to.characters[code.replacement]);
  if (!glyph.empty()) line += " " + glyph;
  return line;
}

// Why a table could not be built, the codes concerned first.
int RefuseTable(const BuiltTable& table, const CharacterSet& from, const CharacterSet& to,
                Console& console) {
  const std::string code = HexByte(table.code);
  // The three statuses that concern a single code each return their own message. kUnmapped falls
  // through to the list, and kBuilt never arrives because RunMapforgeSets calls this only for
  // other statuses.
  switch (table.status) {
    case BuiltTable::Status::kAsciiDiffers:
      return Refuse(console, from.name + " and " + to.name + " differ at " + code +
                                 ", in ASCII: a table leaves the codes 20 to 7F alone");
    case BuiltTable::Status::kNoFreeCode:
      return Refuse(console, "--unmapped=reversible: no free code of " + to.name +
                                 " can stand for code " + code + " of " + from.name);
    case BuiltTable::Status::kUnholdable:
      return Refuse(console, "code " + code + " cannot become " +
                                 HexByte(table.replacement[table.code]) +
                                 ": a table or its reverse would lose the pair on reading");
    case BuiltTable::Status::kUnmapped:
    case BuiltTable::Status::kBuilt:
      break;
  }
  (void)console.Flush();
  // The list goes out through PrintMessage rather than the console, so glyphs use the locale's
  // character set.
  const GlyphText glyphs(LocaleCharset());
  for (const InexactCode& inexact : table.inexact) {
    PrintMessage(kProgram, HexByte(inexact.code) + " " + CharacterText(inexact.character, glyphs) +
                               ": not in " + to.name);
  }
  // The count comes after the listed codes, so it is the last line of the refusal.
  return Refuse(console, "--unmapped=fail: " + std::to_string(table.inexact.size()) + " codes of " +
                             from.name + " have no counterpart in " + to.name +
                             "; nothing written");
}

void WriteTable(const BuiltTable& table, const std::string& name, const BackupPolicy& backup,
                Console& console) {
  PrintLine(console, "Creating " + name + " file.", kPrintCreatingAt);
  SafeOutputFile output;
  if (int error = output.Open(name)) {
    StopOnFileError(console, error, FileOperation::kWrite, kCreateOutputAt, {kProgram, name});
  }
  // There is no input file to keep apart from the table, unlike the XLAT path, which passes its
  // input name.
  output.SetBackup(backup, "");
  WriteBuiltTable(table, output);
  if (int error = output.error()) {
    StopOnFileError(console, error, FileOperation::kWrite, kWriteOutputAt, {kProgram, name});
  }
  if (int error = output.Commit()) {
    StopOnFileError(console, error, FileOperation::kWrite, kCloseOutputAt,
                    {kProgram, output.FailedName(name)});
  }
}

// The codes that are not exact, on standard error, and their count.
void ReportInexact(const BuiltTable& table, const CharacterSet& from, const CharacterSet& to) {
  // An exact table prints nothing, not even a count of zero.
  if (table.inexact.empty()) return;
  const GlyphText glyphs(LocaleCharset());
  for (const InexactCode& code : table.inexact) {
    PrintMessage(kProgram, CodeLine(code, to, glyphs));
  }
  PrintMessage(kProgram, std::to_string(table.inexact.size()) + " codes of " + from.name +
                             " have no exact counterpart in " + to.name);
}

bool FindSet(std::string_view option, const std::string& name, CharacterSet& set,
             Console& console) {
  const SetLookup found = FindCharacterSet(name, set);
  if (found == SetLookup::kFound) return true;
  // Refuse's status is dropped here; the caller returns kExitRefused itself when this returns
  // false.
  Refuse(console, SetLookupFault(option, name, found));
  return false;
}

}  // namespace

// Any one of the three options picks the character-set path. "mapforge --unmapped=fail x.bin"
// therefore lands here and is refused for lacking --from and --to.
bool AsksForCharacterSets(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (StartsWith(argument, kFromOption) || StartsWith(argument, kToOption) ||
        StartsWith(argument, kUnmappedOption)) {
      return true;
    }
  }
  return false;
}

// The --from/--to parser's own fault comes first. A bare "--unmapped" gets the missing-value
// fault, and anything else is an unknown option.
std::string OptionFault(std::string_view argument) {
  std::string fault;
  if (SetOptions().Take(argument, fault) && !fault.empty()) return fault;
  const ValueOption unmapped{"--unmapped", "POLICY"};
  if (argument == unmapped.name) return MatchValueOption(argument, unmapped).fault;
  return UnknownOption(argument);
}

std::optional<SetsRequest> ParseSetsRequest(int argc, const char* const* argv,
                                            std::string& problem) {
  SetsRequest request;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Take claims --from/--to arguments; a non-empty problem after a claimed argument means that
    // option was malformed.
    if (request.sets.Take(argument, problem)) {
      if (!problem.empty()) return std::nullopt;
    } else if (StartsWith(argument, kUnmappedOption)) {
      if (!ParsePolicy(argument.substr(kUnmappedOption.size()), request.policy)) {
        problem = std::string(argument) +
                  ": the policy is lookalike, reversible, subst=XX (a byte in hexadecimal) or fail";
        return std::nullopt;
      }
    } else if (LooksLikeOption(argument)) {
      problem = OptionFault(argument);
      return std::nullopt;
    } else if (request.output) {
      problem = "a second output file name '" + std::string(argument) + "'";
      return std::nullopt;
    } else {
      request.output = std::string(argument);
    }
  }
  // Checked after the loop, so the options may come in any order.
  if (request.sets.from.empty() || request.sets.to.empty()) {
    problem = "both --from=NAME and --to=NAME are needed";
    return std::nullopt;
  }
  return request;
}

std::optional<std::string> DefaultTableName(const CharacterSet& from, const CharacterSet& to) {
  // The default applies only from a Windows code page 1250 to 1258 to a numbered set. "--from=1251
  // --to=866" gives win866.xlt, while "--from=866 --to=1251" has no default.
  if (from.code_page < 1250 || from.code_page > 1258 || to.code_page == 0) return std::nullopt;
  return "win" + std::to_string(to.code_page) + ".xlt";
}

int RunMapforgeSets(int argc, const char* const* argv, const BackupPolicy& backup,
                    Console& console) {
  std::string problem;
  std::optional<SetsRequest> request = ParseSetsRequest(argc, argv, problem);
  if (!request) {
    (void)console.Flush();
    PrintUsageFault(kProgram, problem);
    return kExitRefused;
  }
  CharacterSet from;
  CharacterSet to;
  if (!FindSet(kFromOption, request->sets.from, from, console) ||
      !FindSet(kToOption, request->sets.to, to, console)) {
    return kExitRefused;
  }
  if (!request->output) request->output = DefaultTableName(from, to);
  // An explicit empty OUT is refused the same way as having no name at all.
  if (!request->output || request->output->empty()) {
    return Refuse(console, "give the output file: a default name (win" +
                               std::string(to.code_page ? std::to_string(to.code_page) : "###") +
                               ".xlt) is only for a Windows code page to a numbered one");
  }
  const BuiltTable table = BuildTable(from, to, request->policy);
  // Every failed build returns before WriteTable, so no refused table ever creates or replaces a
  // file.
  if (table.status != BuiltTable::Status::kBuilt) return RefuseTable(table, from, to, console);
  WriteTable(table, *request->output, backup, console);
  PrintLine(console, "Successful.", kPrintReportAt);
  // The inexact codes are reported after "Successful." and do not change the exit status: the
  // table is written and 0 is returned.
  ReportInexact(table, from, to);
  return kExitOk;
}

}  // namespace kv::xlt
