#include "xlt/tabflip_run.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/io/input_file.h"
#include "common/output/safe_output.h"
#include "common/platform/platform.h"
#include "common/program/backup_option.h"
#include "common/program/command_line.h"
#include "common/program/diagnostics.h"
#include "common/program/program_info.h"
#include "common/program/runtime_error.h"
#include "xlt/tabflip.h"
#include "xlt/tabflip_report.h"
#include "xlt/tabflip_screen.h"
#include "xlt/table_check.h"

namespace kv::xlt {
namespace {

constexpr std::string_view kProgram = "tabflip";
// Tabflip's own version, as its banner shows it; --version adds the
// package's.
constexpr std::string_view kProgramVersion = "1.0";

constexpr std::string_view kHelp =
    "Usage: tabflip INXLT OUTXLT\n"
    "       tabflip --check INXLT\n"
    "       tabflip --dump INXLT [--from=NAME --to=NAME]\n"
    "       tabflip --help | --version\n"
    "\n"
    "Writes the reverse of the Korvane XLT table INXLT to OUTXLT: every pair\n"
    "(code, replacement) becomes (replacement, code), in the same order. A CR LF\n"
    "pair is dropped and a 1A byte that begins a pair ends the table. A table\n"
    "that maps several codes to one replacement cannot be reversed exactly: its\n"
    "reverse holds several pairs for that one code, and only one can be right.\n"
    "OUTXLT is replaced only once it is complete; it may not be INXLT.\n"
    "Messages go to the screen (standard error).\n"
    "\n"
    "Options:\n"
    "  --check        write nothing; say on standard output whether the reverse of\n"
    "                 INXLT is exact: the replacements given by several codes, the\n"
    "                 reversed pairs that would change codes the table keeps (printable\n"
    "                 ASCII first), the pairs the reverse loses\n"
    "  --dump         write nothing; list the pairs of INXLT in hexadecimal, and with\n"
    "                 --from and --to the characters they stand for\n"
    "  --from=NAME    with --dump: the character set of the codes (CP1251, KOI8-R)\n"
    "  --to=NAME      with --dump: the character set of the replacements (CP866)\n"
    "  --backup[=CONTROL]\n"
    "                 keep the OUTXLT a run replaces: CONTROL numbered or t\n"
    "                 (OUTXLT.~N~), simple or never (OUTXLT~), existing or nil\n"
    "                 (numbered where there are numbered backups, else simple;\n"
    "                 the default, or VERSION_CONTROL's), none or off\n"
    "  --suffix=SUFFIX\n"
    "                 the suffix of a simple backup instead of ~ (or of\n"
    "                 SIMPLE_BACKUP_SUFFIX); implies --backup\n"
    "  --help         show this help and stop\n"
    "  --version      show the version and stop\n"
    "\n"
    "Exit status: 0 reversed (or usage shown, or the reverse is exact with\n"
    "--check), 1 INXLT and OUTXLT are one file (or the reverse is not exact, or\n"
    "the options are refused, the reason on standard error),\n"
    "2 and up the DOS number of a failed file operation (\"Runtime error\" on\n"
    "standard output, the reason on standard error).\n"
    "\n";

// Where each file operation sits, for the runtime-error message.
constexpr CodeLocation kOpenInput = {0x0001, 0x00D6};
constexpr CodeLocation kCreateOutput = {0x0001, 0x0121};
constexpr CodeLocation kReadInput = {0x0001, 0x0170};
constexpr CodeLocation kWriteOutput = {0x0001, 0x01B5};
constexpr CodeLocation kCloseOutput = {0x0001, 0x0203};
constexpr CodeLocation kWriteScreen = {0x0001, 0x0250};
constexpr CodeLocation kOutOfMemory = {0x0001, 0x02A0};

// The usage text in code page 866 (as escapes, so that this file stays UTF-8)
// and in UTF-8. The two must say the same.
constexpr std::string_view kUsage866First =
    "   \x91\xe2\xe0\xae\xaa\xa0 \xa7\xa0\xaf\xe3\xe1\xaa\xa0: Tabflip.Exe <InXLT> <OutXLT>";
constexpr std::string_view kUsage866Second =
    "   \x83\xa4\xa5 <InXLT> - \xa8\xe1\xe5\xae\xa4\xad\xeb\xa9 XLT, <OutXLT> - "
    "\xa3\xa5\xad\xa5\xe0\xa8\xe0\xe3\xa5\xac\xeb\xa9 XLT.";
constexpr std::string_view kUsageUtf8First = "   Строка запуска: Tabflip.Exe <InXLT> <OutXLT>";
constexpr std::string_view kUsageUtf8Second =
    "   Где <InXLT> - исходный XLT, <OutXLT> - генерируемый XLT.";

struct UsageText {
  std::string_view first;
  std::string_view second;
};

UsageText Usage(bool utf8) {
  if (utf8) return {kUsageUtf8First, kUsageUtf8Second};
  return {kUsage866First, kUsage866Second};
}

void PrintBanner(Screen& screen) {
  screen.SetTextColour(DosColour::kYellow);
  screen.Write("\n\rTabflip " + std::string(kProgramVersion) + "\n\r");
  screen.Line({});
}

int PrintUsage(Screen& screen, bool utf8) {
  UsageText usage = Usage(utf8);
  screen.SetTextColour(DosColour::kRed);
  screen.SetBackground(DosColour::kBlack);
  screen.Line(usage.first);
  screen.Line(usage.second);
  return kTabflipOk;
}

// Ends the run on a failed file operation, the screen put right first: its
// text goes out before the message on standard output, and the terminal has
// its own colours back.
class Stop {
 public:
  Stop(Screen& screen, const TabflipSetting& setting) : screen_(screen), setting_(setting) {}

  // The screen's text so far goes out; a screen that cannot be written stops
  // the run as any failed write does.
  void FlushScreen() const {
    if (int error = setting_.screen.Flush()) {
      Failed(error, FileOperation::kWrite, kWriteScreen, "standard error");
    }
  }

  [[noreturn]] void Failed(int error, FileOperation operation, CodeLocation where,
                           std::string_view name) const {
    screen_.Restore();
    (void)setting_.screen.Flush();
    StopOnFileError(setting_.stdout_console, error, operation, where, {kProgram, name});
  }

 private:
  Screen& screen_;
  const TabflipSetting& setting_;
};

void Reverse(const std::string& input_name, const std::string& output_name,
             const BackupPolicy& backup, const Stop& stop) {
  InputFile input;
  if (int error = input.Open(input_name)) {
    stop.Failed(error, FileOperation::kRead, kOpenInput, input_name);
  }
  SafeOutputFile output;
  if (int error = output.Open(output_name)) {
    stop.Failed(error, FileOperation::kWrite, kCreateOutput, output_name);
  }
  output.SetBackup(backup, input_name);
  // The reversal hands over large blocks and keeps its own account of
  // where a failed write counts.
  output.GatherNothing();
  ByteReader reader(input, kReverseBufferSize);
  // The reversal stops at a failed write, without reading the rest of a
  // large input for nothing.
  const ReverseResult reversed = ReverseTable(reader, output);
  // A write that failed during the reversal is reported as such. One that
  // the reversal leaves to the commit (its last block) is the commit's.
  if (reversed.status == ReverseResult::Status::kWriteFailed) {
    stop.Failed(reversed.error, FileOperation::kWrite, kWriteOutput, output_name);
  }
  if (reversed.status == ReverseResult::Status::kReadFailed) {
    stop.Failed(reversed.error, FileOperation::kRead, kReadInput, input_name);
  }
  // Before the commit: a failed screen leaves the output as it was, and a
  // table sent to /dev/stderr comes after the banner.
  stop.FlushScreen();
  if (int error = output.Commit()) {
    stop.Failed(error, FileOperation::kWrite, kCloseOutput, output.FailedName(output_name));
  }
}

// What the reverse of the table `input_name` loses, for a warning after
// "Ok...": "" when it is exact, or when the table is not a file of at most
// kMostChecked bytes (one read again costs little; tabflip --check reads any).
std::string ReverseLosses(const std::string& input_name) {
  constexpr std::uint64_t kMostChecked = 64 * 1024;
  // Only a regular file is opened again: a FIFO would wait for a writer.
  std::error_code error;
  if (!std::filesystem::is_regular_file(input_name, error) ||
      std::filesystem::file_size(input_name, error) > kMostChecked || error) {
    return "";
  }
  InputFile input;
  if (input.Open(input_name) != 0 || !input.sized() || input.size() > kMostChecked) return "";
  ByteReader reader(input);
  // On the heap: its tables take more than the stack of some runs has.
  auto check = std::make_unique<ReverseCheck>();
  ReadTable(reader, [&check](const TableEvent& event) { check->Add(event); });
  if (reader.error() != 0) return "";
  const std::string losses = check->Summary();
  if (losses.empty()) return "";
  return "the reverse is not exact: " + losses + "; tabflip --check " +
         DisplayName(input_name, STDERR_FILENO) + " lists them";
}

}  // namespace

void TabflipOutOfMemory(const TabflipSetting& setting) {
  (void)setting.screen.Flush();
  StopOutOfMemory(setting.stdout_console, kProgram, kOutOfMemory);
}

// What is wrong with a command line that is not two table names.
std::string UsageFault(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--check" || argument == "--dump") {
      return "option '" + std::string(argument) + "' needs the table to read";
    }
    if (LooksLikeOption(argument)) return UnknownOption(argument);
  }
  if (argc == 1) return "the table to reverse and the table to write are missing";
  if (argc == 2) return "the table to write is missing";
  return "a third file name '" + std::string(argv[3]) + "'";
}

int RunTabflip(int argc, const char* const* argv, const TabflipSetting& setting) {
  const BackupOptions backup = TakeBackupOptions(argc, argv);
  argc = backup.argc();
  argv = backup.argv();
  if (auto status =
          HandleInfoOption(argc, argv, kProgram, kProgramVersion, kHelp, setting.stdout_console)) {
    return *status;
  }
  if (AsksForTableReport(argc, argv)) return RunTabflipReport(argc, argv, setting);
  // Standard output carries the table alone: a runtime error goes to
  // standard error with the screen's text.
  if (argc == 3 && NamesStandardOutput(argv[2])) setting.stdout_console.SendTo(STDERR_FILENO);
  Screen screen(setting.screen, setting.colour);
  const Stop stop(screen, setting);
  PrintBanner(screen);
  int status = kTabflipOk;
  std::string losses;  // what an inexact reverse loses
  const auto utf8 = [&setting] {
    return setting.usage_in_utf8 != nullptr && setting.usage_in_utf8(setting.screen);
  };
  if (!backup.fault.empty()) {
    // The usage text, then the fault once the screen has shown it.
    (void)PrintUsage(screen, utf8());
    screen.Restore();
    stop.FlushScreen();
    PrintUsageFault(kProgram, backup.fault);
    return kTabflipUsageFault;
  }
  if (argc != 3) {
    status = PrintUsage(screen, utf8());
  } else if (NameSameFile(argv[1], argv[2])) {
    // Also two names of one existing file: the output would replace the
    // table it is made from.
    screen.SetTextColour(DosColour::kRed);
    screen.Line("ERROR: InFile=OutFile...");
    status = kTabflipSameFile;
  } else {
    // Looked at first: a run that cannot finish it stops with nothing
    // written, as any other.
    losses = ReverseLosses(argv[1]);
    Reverse(argv[1], argv[2], backup.policy, stop);
    screen.SetTextColour(DosColour::kGreen);
    screen.Line("Ok...");
  }
  screen.Restore();
  stop.FlushScreen();
  if (argc != 3) PrintUsageFault(kProgram, UsageFault(argc, argv));
  if (!losses.empty()) PrintWarning(kProgram, losses);
  return status;
}

}  // namespace kv::xlt
