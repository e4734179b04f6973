// What differs between POSIX and Windows outside the files themselves: the
// command line, how names and texts reach the console, and what the console
// is. platform_posix.cc and platform_win.cc each implement it for one system.
#ifndef KV_COMMON_PLATFORM_PLATFORM_H_
#define KV_COMMON_PLATFORM_PLATFORM_H_

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The program's arguments as byte strings the file functions take: on POSIX
// as given, on Windows read from the UTF-16 command line and held as UTF-8,
// so that any file name survives.
class Arguments {
 public:
  Arguments(int argc, char** argv);
  int count() const { return static_cast<int>(pointers_.size()) - 1; }
  const char* const* values() const { return pointers_.data(); }

 private:
  std::vector<std::string> values_;
  std::vector<const char*> pointers_;  // into values_, then a null pointer
};

// A file name as the console on `fd` shows it: on POSIX the name itself, on
// Windows the name in the console's output code page; on a terminal, with
// its control characters shown as '?' (FileNameForTerminal()).
std::string DisplayName(const std::string& name, int fd);

// Whether `argument` is the system's own way to ask a command for help:
// "/?" on Windows; none on POSIX, where "/?" is a name like any other.
bool IsSystemHelpSwitch(std::string_view argument);

// Where the full manual of `program` is, for the end of its --help: "the
// manual page bookvert(1)" on POSIX, the text page shipped beside the
// program on Windows.
std::string ManualReference(std::string_view program);

// A failure no errno names: a name whose directory does not exist, which
// Windows tells from a missing file (ERROR_PATH_NOT_FOUND; DOS error 3).
// POSIX says ENOENT for both.
inline constexpr int kErrorPathNotFound = 0x10003;

// A backup that would replace the input of the run (--backup=simple with
// the input named as the output's backup): refused as the access it is.
inline constexpr int kErrorBackupIsInput = 0x10004;
inline constexpr char kBackupIsInputText[] =
    "the input of this run: its backup would replace it, so nothing is written";

// The reason text of an errno, or of kErrorPathNotFound or
// kErrorBackupIsInput.
std::string ErrorText(int error);

// Whether `fd` (1 or 2) is a terminal or a console window.
bool IsConsole(int fd);

// Whether `a` and `b` (1 and 2) are one terminal or console window, where
// what each writes shows on the same screen lines.
bool SameConsole(int a, int b);

// Whether the terminal on `fd` takes the ANSI escape sequences that move
// the cursor up and clear the screen below it: on POSIX a terminal (whose
// TERM is not "dumb", which the caller checks); on Windows none (a console
// window takes them only in a mode the programs do not set).
bool TakesCursorEscapes(int fd);

// The width in columns of the terminal or console window on `fd`, or 0 when
// it is none or does not say.
int ScreenColumns(int fd);

// How a text that is not plain ASCII reaches the screen on `fd`.
enum class ScreenText {
  kCodePage866,  // bytes in code page 866
  kUtf8,         // bytes in UTF-8
  kWideConsole,  // UTF-8 handed to the console as UTF-16 (Console::UseWideConsole)
};
// POSIX: UTF-8 when the locale's character set is UTF-8, else code page 866.
// Windows: by the console's output code page: 866 and 65001 as bytes, any
// other through the wide console API (code page 866 when `fd` is no console).
ScreenText ScreenTextFor(int fd);

}  // namespace kv

#endif  // KV_COMMON_PLATFORM_PLATFORM_H_
