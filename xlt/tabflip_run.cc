#include "xlt/tabflip_run.h"

#include <string>
#include <string_view>

#include "common/input_file.h"
#include "common/runtime_error.h"
#include "common/safe_output.h"
#include "xlt/tabflip.h"
#include "xlt/tabflip_screen.h"

namespace kv::xlt {
namespace {

// Where each file operation sits, for the runtime-error message.
constexpr CodeLocation kOpenInput = {0x0001, 0x00D6};
constexpr CodeLocation kCreateOutput = {0x0001, 0x0121};
constexpr CodeLocation kReadInput = {0x0001, 0x0170};
constexpr CodeLocation kWriteOutput = {0x0001, 0x01B5};
constexpr CodeLocation kCloseOutput = {0x0001, 0x0203};
constexpr CodeLocation kWriteScreen = {0x0001, 0x0250};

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
  screen.Write("\n\rTabflip 1.0\n\r");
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
    if (int error = setting_.screen.Flush()) Failed(error, FileOperation::kWrite, kWriteScreen);
  }

  [[noreturn]] void Failed(int error, FileOperation operation, CodeLocation where) const {
    screen_.Restore();
    (void)setting_.screen.Flush();
    StopOnFileError(setting_.stdout_console, error, operation, where);
  }

 private:
  Screen& screen_;
  const TabflipSetting& setting_;
};

// The output file as the reversal sees it: the first write that fails stops
// the run there, instead of reading the rest of a large input for nothing.
class CheckedOutput : public ByteSink {
 public:
  using ByteSink::Write;
  CheckedOutput(SafeOutputFile& file, const Stop& stop) : file_(file), stop_(stop) {}

  void Write(const void* data, std::size_t count) override {
    file_.Write(data, count);
    if (file_.error() != 0) stop_.Failed(file_.error(), FileOperation::kWrite, kWriteOutput);
  }

 private:
  SafeOutputFile& file_;
  const Stop& stop_;
};

void Reverse(const std::string& input_name, const std::string& output_name, const Stop& stop) {
  InputFile input;
  if (int error = input.Open(input_name)) stop.Failed(error, FileOperation::kRead, kOpenInput);
  SafeOutputFile output;
  if (int error = output.Open(output_name)) {
    stop.Failed(error, FileOperation::kWrite, kCreateOutput);
  }
  ByteReader reader(input);
  CheckedOutput checked(output, stop);
  ReverseTable(reader, checked);
  if (reader.error() != 0) stop.Failed(reader.error(), FileOperation::kRead, kReadInput);
  // Before the commit: a failed screen leaves the output as it was, and a
  // table sent to /dev/stderr comes after the banner.
  stop.FlushScreen();
  if (int error = output.Commit()) stop.Failed(error, FileOperation::kWrite, kCloseOutput);
}

}  // namespace

int RunTabflip(int argc, const char* const* argv, const TabflipSetting& setting) {
  Screen screen(setting.screen, setting.colour);
  const Stop stop(screen, setting);
  PrintBanner(screen);
  int status = kTabflipOk;
  if (argc != 3) {
    status = PrintUsage(screen, setting.utf8);
  } else if (NameSameFile(argv[1], argv[2])) {
    // Also two names of one existing file: the output would replace the
    // table it is made from.
    screen.SetTextColour(DosColour::kRed);
    screen.Line("ERROR: InFile=OutFile...");
    status = kTabflipSameFile;
  } else {
    Reverse(argv[1], argv[2], stop);
    screen.SetTextColour(DosColour::kGreen);
    screen.Line("Ok...");
  }
  screen.Restore();
  stop.FlushScreen();
  return status;
}

}  // namespace kv::xlt
