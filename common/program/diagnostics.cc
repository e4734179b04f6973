#include "common/program/diagnostics.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "common/charset/name_display.h"
#include "common/output/write_all.h"
#include "common/platform/platform.h"
#include "common/platform/status_line.h"

namespace kv {

namespace {

// A line for standard error; on a terminal, the names and texts it carries
// (the user's or a phone book's) show their control characters as '?'.
void Emit(std::string text) {
  if (IsConsole(STDERR_FILENO)) {
    text = FileNameForTerminal(text, ScreenTextFor(STDERR_FILENO) == ScreenText::kUtf8);
  }
  text += '\n';
  EraseStatusLine();
  (void)WriteAll(STDERR_FILENO, text.data(), text.size());
  RedrawStatusLine();
}

void PrintLine(std::string_view program, std::string_view first, std::string_view second) {
  std::string line(program);
  line += ": ";
  line += first;
  line += ": ";
  line += second;
  Emit(std::move(line));
}

}  // namespace

// A file name goes out as the console shows names (DisplayName()).
void PrintReason(std::string_view program, std::string_view name, int error) {
  PrintLine(program, DisplayName(std::string(name), STDERR_FILENO), ErrorText(error));
}

void PrintProblem(std::string_view program, std::string_view name, std::string_view reason) {
  PrintLine(program, DisplayName(std::string(name), STDERR_FILENO), reason);
}

void PrintMessage(std::string_view program, std::string_view text) {
  std::string line(program);
  line += ": ";
  line += text;
  Emit(std::move(line));
}

void PrintText(std::string_view text) { Emit(std::string(text)); }

void PrintOutOfMemory(std::string_view program) {
  static constexpr char kReason[] = ": Cannot allocate memory\n";
  EraseStatusLine();
  (void)WriteAll(STDERR_FILENO, program.data(), program.size());
  (void)WriteAll(STDERR_FILENO, kReason, sizeof kReason - 1);
}

void PrintWarning(std::string_view program, std::string_view text) {
  PrintLine(program, "warning", text);
}

}  // namespace kv
