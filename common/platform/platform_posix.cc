/*
 * Implements platform.h for POSIX: arguments are kept as given, reasons come from strerror, and
 * console questions are answered through isatty, fstat and the TIOCGWINSZ ioctl.
 */
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/charset/charset.h"
#include "common/charset/name_display.h"
#include "common/platform/platform.h"

namespace kv {

Arguments::Arguments(int argc, char** argv) : values_(argv, argv + argc) {
  // The pointers are taken only once values_ is complete, since growing it could move the strings
  // they point into.
  for (const std::string& value : values_) pointers_.push_back(value.c_str());
  pointers_.push_back(nullptr);
}

std::string DisplayName(const std::string& name, int fd) {
  if (!IsConsole(fd)) return name;
  return FileNameForTerminal(name, ScreenTextFor(fd) == ScreenText::kUtf8);
}

bool IsSystemHelpSwitch(std::string_view) { return false; }

std::string ManualReference(std::string_view program) {
  return "the manual page " + std::string(program) + "(1)";
}

std::string ErrorText(int error) {
  if (error == kErrorBackupIsInput) return kBackupIsInputText;
  return std::strerror(error);
}

bool IsConsole(int fd) { return ::isatty(fd) == 1; }

bool SameConsole(int a, int b) {
  struct stat first = {};
  struct stat second = {};
  // Both must be terminals with the same device number, as when standard output and standard error
  // share one pseudo-terminal.
  return IsConsole(a) && IsConsole(b) && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

bool TakesCursorEscapes(int fd) { return IsConsole(fd); }

int ScreenColumns(int fd) {
  struct winsize size = {};
  // A descriptor that is no terminal fails here and gives 0.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

ScreenText ScreenTextFor(int) {
  // The descriptor plays no part: the locale's character set alone decides.
  return NamesUtf8(LocaleCharset()) ? ScreenText::kUtf8 : ScreenText::kCodePage866;
}

}  // namespace kv
