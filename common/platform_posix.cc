/*
 * POSIX forms of the platform calls. The arguments are kept as strings with a null-ended pointer
 * array over them, names are shown unchanged, and the screen text follows the locale's codeset.
 */
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "common/platform.h"

namespace kv {

Arguments::Arguments(int argc, char** argv) : values_(argv, argv + argc) {
  for (const std::string& value : values_) pointers_.push_back(value.c_str());
  pointers_.push_back(nullptr);
}

std::string DisplayName(const std::string& name) { return name; }

bool IsConsole(int fd) { return ::isatty(fd) == 1; }

ScreenText ScreenTextFor(int) {
  bool utf8 = false;
  // The user's locale is set only long enough to read its codeset, and then the C locale is
  // restored. Any codeset other than UTF-8, or a locale that cannot be set, gives code page 866.
  if (std::setlocale(LC_ALL, "") != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  std::setlocale(LC_ALL, "C");
  return utf8 ? ScreenText::kUtf8 : ScreenText::kCodePage866;
}

}  // namespace kv
