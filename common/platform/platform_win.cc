#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <cstring>

#include "common/charset/name_display.h"
#include "common/platform/platform.h"
#include "common/platform/windows_support.h"

namespace kv {
namespace {

// The code page the console shows bytes in; without a console, the OEM code
// page it would have.
UINT ConsoleCodePage() {
  const UINT code_page = ::GetConsoleOutputCP();
  return code_page != 0 ? code_page : ::GetOEMCP();
}

}  // namespace

// The C runtime's argv is in the ANSI code page, which cannot hold every
// name: the arguments are read again from the UTF-16 command line.
Arguments::Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    values_.assign(argv, argv + argc);
  } else {
    for (int i = 0; i < count; ++i) values_.push_back(windows::Narrow(wide[i]));
    ::LocalFree(wide);
  }
  for (const std::string& value : values_) pointers_.push_back(value.c_str());
  pointers_.push_back(nullptr);
}

std::string DisplayName(const std::string& name, int fd) {
  std::string shown = windows::Narrow(windows::Widen(name), ConsoleCodePage());
  if (!IsConsole(fd)) return shown;
  return FileNameForTerminal(shown, ::GetConsoleOutputCP() == CP_UTF8);
}

bool IsSystemHelpSwitch(std::string_view argument) { return argument == "/?"; }

// The zip holds each manual page as PROGRAM.txt beside the programs.
std::string ManualReference(std::string_view program) {
  return std::string(program) + ".txt, the manual that comes with " + std::string(program) + ".exe";
}

// Windows' own words for a missing directory, which its users know.
std::string ErrorText(int error) {
  if (error == kErrorPathNotFound) return "The system cannot find the path specified.";
  if (error == kErrorBackupIsInput) return kBackupIsInputText;
  return std::strerror(error);
}

bool IsConsole(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(windows::HandleOf(fd), &mode) != 0;
}

// A process has one console window at most.
bool SameConsole(int a, int b) { return IsConsole(a) && IsConsole(b); }

bool TakesCursorEscapes(int) { return false; }

int ScreenColumns(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(windows::HandleOf(fd), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

ScreenText ScreenTextFor(int fd) {
  switch (::GetConsoleOutputCP()) {
    case 866:
      return ScreenText::kCodePage866;
    case CP_UTF8:
      return ScreenText::kUtf8;
    default:
      return IsConsole(fd) ? ScreenText::kWideConsole : ScreenText::kCodePage866;
  }
}

}  // namespace kv
