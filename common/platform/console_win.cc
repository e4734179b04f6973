// The console on Windows. Bytes that go to a file or a pipe are written as
// they are. A console window gets them through WriteFile (or, as UTF-16,
// through WriteConsoleW after UseWideConsole()); the colour sequences of
// Tabflip's screen (ESC [ ... m) are left to the console where it takes
// virtual-terminal sequences, and turned into console attributes where it
// does not. The console's mode and colours are restored when the program
// ends.
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/output/write_all.h"
#include "common/platform/console.h"
#include "common/platform/windows_support.h"

namespace kv {
namespace {

struct ConsoleScreen {
  HANDLE handle;
  DWORD mode;       // as found
  WORD attributes;  // as found
  bool terminal;    // takes virtual-terminal sequences
};

std::vector<ConsoleScreen>& Screens() {
  static std::vector<ConsoleScreen> screens;
  return screens;
}

void RestoreScreens() {
  for (const ConsoleScreen& screen : Screens()) {
    ::SetConsoleTextAttribute(screen.handle, screen.attributes);
    ::SetConsoleMode(screen.handle, screen.mode);
  }
}

// The console window behind `handle`, or null when it is none.
const ConsoleScreen* ScreenOf(HANDLE handle) {
  for (const ConsoleScreen& screen : Screens()) {
    if (screen.handle == handle) return &screen;
  }
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleMode(handle, &mode) || !::GetConsoleScreenBufferInfo(handle, &info)) {
    return nullptr;
  }
  const bool terminal = ::SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT |
                                                     ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (Screens().empty()) std::atexit(RestoreScreens);
  Screens().push_back({handle, mode, info.wAttributes, terminal});
  return &Screens().back();
}

// ANSI numbers colours red-first (1 red, 4 blue), the console blue-first.
WORD ConsoleColour(int ansi) {
  return static_cast<WORD>(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2));
}

// Applies one SGR sequence's parameters ("0", "93;40") as console attributes.
void ApplySgr(const ConsoleScreen& screen, std::string_view parameters) {
  WORD attributes = screen.attributes;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(screen.handle, &info)) attributes = info.wAttributes;
  while (!parameters.empty()) {
    const std::size_t end = std::min(parameters.find(';'), parameters.size());
    const int code = std::atoi(std::string(parameters.substr(0, end)).c_str());
    parameters.remove_prefix(std::min(end + 1, parameters.size()));
    if (code == 0) {
      attributes = screen.attributes;
    } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
      const WORD bright = code >= 90 ? FOREGROUND_INTENSITY : 0;
      attributes = static_cast<WORD>((attributes & ~0x0F) | ConsoleColour(code % 10) | bright);
    } else if (code >= 40 && code <= 47) {
      attributes = static_cast<WORD>((attributes & ~0x70) | (ConsoleColour(code - 40) << 4));
    }
  }
  ::SetConsoleTextAttribute(screen.handle, attributes);
}

int WriteText(HANDLE handle, std::string_view text, bool wide) {
  if (text.empty()) return 0;
  if (!wide) {
    DWORD done = 0;
    while (!text.empty()) {
      if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr)) {
        return windows::LastErrno();
      }
      text.remove_prefix(done);
    }
    return 0;
  }
  const std::wstring utf16 = windows::Widen(std::string(text));
  DWORD done = 0;
  for (std::size_t start = 0; start < utf16.size(); start += done) {
    if (!::WriteConsoleW(handle, utf16.data() + start, static_cast<DWORD>(utf16.size() - start),
                         &done, nullptr)) {
      return windows::LastErrno();
    }
  }
  return 0;
}

// Writes to a console window that takes no virtual-terminal sequences.
int WriteWithAttributes(const ConsoleScreen& screen, std::string_view text, bool wide) {
  while (!text.empty()) {
    const std::size_t escape = text.find("\x1b[");
    const std::size_t end = escape == std::string_view::npos ? escape : text.find('m', escape);
    if (end == std::string_view::npos) return WriteText(screen.handle, text, wide);
    if (int error = WriteText(screen.handle, text.substr(0, escape), wide)) return error;
    ApplySgr(screen, text.substr(escape + 2, end - escape - 2));
    text.remove_prefix(end + 1);
  }
  return 0;
}

}  // namespace

int Console::WriteOut(std::string_view text) {
  const HANDLE handle = windows::HandleOf(fd_);
  const ConsoleScreen* screen = ScreenOf(handle);
  if (screen == nullptr) return WriteAll(fd_, text.data(), text.size());
  if (screen->terminal) return WriteText(handle, text, wide_);
  return WriteWithAttributes(*screen, text, wide_);
}

bool Console::UseWideConsole() {
  wide_ = ScreenOf(windows::HandleOf(fd_)) != nullptr;
  return wide_;
}

}  // namespace kv
