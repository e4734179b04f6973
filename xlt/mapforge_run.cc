#include "xlt/mapforge_run.h"

#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "common/io/dos_text.h"
#include "common/io/input_file.h"
#include "common/output/safe_output.h"
#include "common/program/backup_option.h"
#include "common/program/command_line.h"
#include "common/program/program_info.h"
#include "common/program/runtime_error.h"
#include "xlt/mapforge.h"
#include "xlt/mapforge_sets.h"

namespace kv::xlt {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitNotConverted = 1;

constexpr std::string_view kProgram = "mapforge";
// Mapforge's own version, as its banner shows it; --version adds the
// package's.
constexpr std::string_view kProgramVersion = "1.0";

constexpr std::string_view kHelp =
    "Usage: mapforge XLATFILE\n"
    "       mapforge --from=NAME --to=NAME [--unmapped=POLICY] [OUT]\n"
    "       mapforge --help | --version\n"
    "\n"
    "Turns a Windows XLAT code-page file (xlat###.bin) into a Korvane XLT table,\n"
    "win###.xlt in the current directory, named after the table number inside\n"
    "the file. The table holds one pair (code, replacement) for each of the codes\n"
    "0-31 and 128-255 that the XLAT file changes. The table is replaced only once\n"
    "it is complete.\n"
    "\n"
    "With --from and --to it builds the table without an XLAT file, from two\n"
    "character sets: the codes of --from become those of the same characters in\n"
    "--to. Built in: 437, 850, 852, 855, 866, 1125, 1250, 1251, 1252, KOI8-R,\n"
    "KOI8-U, ISO-8859-5, MAC-CYRILLIC; other names as iconv knows them. OUT\n"
    "defaults to win###.xlt (### the code page of --to) when --from is a Windows\n"
    "code page; the codes that are not exact are listed on standard error.\n"
    "\n"
    "Options:\n"
    "  --from=NAME        the character set of the text to translate (CP1251, 1251)\n"
    "  --to=NAME          the character set to translate it into (CP866, KOI8-R)\n"
    "  --unmapped=POLICY  what a character that --to lacks becomes:\n"
    "                       lookalike   a character of like shape, else ? (default)\n"
    "                       reversible  a code of --to that nothing else becomes,\n"
    "                                   so that tabflip's reverse is exact\n"
    "                       subst=XX    the byte XX (hexadecimal)\n"
    "                       fail        nothing is written; the codes are listed\n"
    "  --backup[=CONTROL] keep the table a run replaces: CONTROL numbered or t\n"
    "                     (win###.xlt.~N~), simple or never (win###.xlt~),\n"
    "                     existing or nil (numbered where there are numbered\n"
    "                     backups, else simple; the default, or VERSION_CONTROL's),\n"
    "                     none or off\n"
    "  --suffix=SUFFIX    the suffix of a simple backup instead of ~ (or of\n"
    "                     SIMPLE_BACKUP_SUFFIX); implies --backup\n"
    "  --help             show this help and stop\n"
    "  --version          show the version and stop\n"
    "\n"
    "Exit status: 0 table written (or usage shown), 1 the XLAT file cannot be\n"
    "converted or the table cannot be built, or --backup or --suffix cannot be\n"
    "used (the reason on standard error), 2 and up the DOS number of a failed\n"
    "file operation (\"Runtime error\", with the reason on standard error).\n"
    "\n";

// The places a runtime error names, one per call that can fail. Segment
// 0001 is the console, 0002 the XLAT file, 0003 the XLT table.
constexpr CodeLocation kPrintBannerAt{0x0001, 0x0010};
constexpr CodeLocation kPrintUsageAt{0x0001, 0x0020};
constexpr CodeLocation kPrintCreatingAt{0x0001, 0x0030};
constexpr CodeLocation kPrintReportAt{0x0001, 0x0040};
constexpr CodeLocation kPrintClosingLineAt{0x0001, 0x0050};
constexpr CodeLocation kOpenInputAt{0x0002, 0x0010};
constexpr CodeLocation kReadLengthWordAt{0x0002, 0x0020};
constexpr CodeLocation kReadTableIdAt{0x0002, 0x0030};
constexpr CodeLocation kReadTableAt{0x0002, 0x0040};
constexpr CodeLocation kCreateOutputAt{0x0003, 0x0010};
constexpr CodeLocation kWriteOutputAt{0x0003, 0x0020};
constexpr CodeLocation kCloseOutputAt{0x0003, 0x0030};
constexpr CodeLocation kOutOfMemoryAt{0x0005, 0x0010};

// The whole XLAT file fits: header and the longest table accepted.
constexpr std::size_t kReadBufferSize = kXlatHeaderSize + kMaxTableLength;
// A stream has no size: it is read whole, up to one byte past the longest
// file whose length word can match its size (a length word of FFFF), so
// that a longer one is judged as a file of its size would be.
constexpr std::size_t kLongestStreamRead = 2 + 0xFFFF + 1;

// Prints the lines with CR LF and sends them at once: a console redirected to
// a file that takes no more stops the program before it goes on.
void PrintLines(Console& console, std::initializer_list<std::string_view> lines,
                CodeLocation where) {
  DosTextWriter text(console);
  for (std::string_view line : lines) text.Line(line);
  if (int error = console.Flush()) {
    StopOnFileError(console, error, FileOperation::kWrite, where, {kProgram, console.name()});
  }
}

// The read that a short-read result code stopped at.
CodeLocation ReadLocation(ResultCode result) {
  switch (result) {
    case ResultCode::kLengthWordShort:
      return kReadLengthWordAt;
    case ResultCode::kTableIdShort:
      return kReadTableIdAt;
    default:
      return kReadTableAt;
  }
}

// Writes the table of a checked XLAT file; a failure stops the program.
// Returns false, having said why, when the table would replace its own input
// (an input named like the table, or a link or hard link to it).
bool WriteTable(const std::string& input_name, const XlatFile& xlat, const BackupPolicy& backup,
                Console& console) {
  const std::string name = XltFileName(xlat.table_id);
  if (NameSameFile(input_name, name)) {
    PrintLines(console, {"Input and output are the same file: " + name}, kPrintReportAt);
    return false;
  }
  PrintLines(console, {"Creating " + name + " file."}, kPrintCreatingAt);
  SafeOutputFile output;
  if (int error = output.Open(name)) {
    StopOnFileError(console, error, FileOperation::kWrite, kCreateOutputAt, {kProgram, name});
  }
  output.SetBackup(backup, input_name);
  WriteXltTable(xlat, output);
  if (int error = output.error()) {
    StopOnFileError(console, error, FileOperation::kWrite, kWriteOutputAt, {kProgram, name});
  }
  if (int error = output.Commit()) {
    StopOnFileError(console, error, FileOperation::kWrite, kCloseOutputAt,
                    {kProgram, output.FailedName(name)});
  }
  return true;
}

// The input is only read, so it is opened for reading only: a read-only
// XLAT file converts like any other. nullopt: the table was refused, with
// its message printed and no report to follow.
std::optional<ResultCode> Convert(const std::string& input_name, const BackupPolicy& backup,
                                  Console& console) {
  InputFile input;
  if (int error = input.Open(input_name)) {
    // "mapforge -h" finds no file "-h": it was meant as an option.
    const std::string fault =
        error == ENOENT && LooksLikeOption(input_name) ? OptionFault(input_name) : "";
    StopOnFileError(console, error, FileOperation::kRead, kOpenInputAt,
                    {kProgram, input_name, fault});
  }
  std::string stream;
  if (!input.sized()) {
    if (int error = ReadAll(input, stream, kLongestStreamRead)) {
      StopOnFileError(console, error, FileOperation::kRead, kReadLengthWordAt,
                      {kProgram, input_name});
    }
  }
  MemorySource stream_source(stream);
  ByteSource& source = input.sized() ? static_cast<ByteSource&>(input) : stream_source;
  ByteReader reader(source, kReadBufferSize);
  XlatFile xlat;
  ResultCode result = ReadXlatFile(reader, input.sized() ? input.size() : stream.size(), xlat);
  if (int error = reader.error()) {
    StopOnFileError(console, error, FileOperation::kRead, ReadLocation(result),
                    {kProgram, input_name});
  }
  if (result == ResultCode::kSuccessful && !WriteTable(input_name, xlat, backup, console)) {
    return std::nullopt;
  }
  return result;
}

// What is wrong with a command line that is not one XLAT file.
std::string UsageFault(int argc, const char* const* argv) {
  if (argc < 2) return "the XLAT file to convert is missing";
  for (int i = 1; i < argc; ++i) {
    if (LooksLikeOption(argv[i])) return OptionFault(argv[i]);
  }
  return "a second file name '" + std::string(argv[2]) + "'";
}

// The usage text on standard output, then what was wrong on standard error:
// `fault`, with `status` (0 for a command line that is not one XLAT file,
// as it always was; 1 for a --backup or --suffix that cannot be used, as
// for a table that is refused).
int Usage(std::string_view fault, int status, Console& console) {
  PrintLines(console, {"Usage:", "  Mapforge <xlat###.bin>"}, kPrintUsageAt);
  PrintUsageFault(kProgram, fault);
  return status;
}

int ConvertAndReport(const std::string& input_name, const BackupPolicy& backup, Console& console) {
  std::optional<ResultCode> converted = Convert(input_name, backup, console);
  if (!converted) return kExitNotConverted;
  const ResultCode result = *converted;
  PrintLines(console, {std::string(ReportText(result)) + "."}, kPrintReportAt);
  return result == ResultCode::kSuccessful ? kExitOk : kExitNotConverted;
}

// Whether the table goes to standard output: OUT of a table from character
// sets names it.
bool TableToStandardOutput(int argc, const char* const* argv) {
  if (!AsksForCharacterSets(argc, argv)) return false;
  std::string ignored;
  const std::optional<SetsRequest> request = ParseSetsRequest(argc, argv, ignored);
  return request && request->output && NamesStandardOutput(*request->output);
}

}  // namespace

void MapforgeOutOfMemory(Console& console) { StopOutOfMemory(console, kProgram, kOutOfMemoryAt); }

int RunMapforge(int argc, const char* const* argv, Console& console) {
  const BackupOptions backup = TakeBackupOptions(argc, argv);
  argc = backup.argc();
  argv = backup.argv();
  if (auto status = HandleInfoOption(argc, argv, kProgram, kProgramVersion, kHelp, console))
    return *status;
  // Standard output carries the table alone: the console goes to standard
  // error.
  if (TableToStandardOutput(argc, argv)) console.SendTo(STDERR_FILENO);
  const std::string version_line = "Version " + std::string(kProgramVersion);
  PrintLines(console, {"", "Windows XLAT file to Korvane XLT file Converter", version_line, ""},
             kPrintBannerAt);
  int status = !backup.fault.empty() ? Usage(backup.fault, kExitNotConverted, console)
               : AsksForCharacterSets(argc, argv)
                   ? RunMapforgeSets(argc, argv, backup.policy, console)
               : argc == 2 ? ConvertAndReport(argv[1], backup.policy, console)
                           : Usage(UsageFault(argc, argv), kExitOk, console);
  PrintLines(console, {""}, kPrintClosingLineAt);
  return status;
}

}  // namespace kv::xlt
