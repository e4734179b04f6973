#include "common/program/diagnostics.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "common/platform/platform.h"
#include "common/output/write_all.h"

namespace kv {

namespace {

void PrintLine(std::string_view program, std::string_view first, std::string_view second) {
  std::string line(program);
  line += ": ";
  line += first;
  line += ": ";
  line += second;
  line += '\n';
  (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

// A file name goes out as the console shows names (DisplayName()).
void PrintReason(std::string_view program, std::string_view name, int error) {
  PrintLine(program, DisplayName(std::string(name)), std::strerror(error));
}

void PrintProblem(std::string_view program, std::string_view name, std::string_view reason) {
  PrintLine(program, DisplayName(std::string(name)), reason);
}

void PrintMessage(std::string_view program, std::string_view text) {
  std::string line(program);
  line += ": ";
  line += text;
  line += '\n';
  (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

void PrintWarning(std::string_view program, std::string_view text) {
  PrintLine(program, "warning", text);
}

}  // namespace kv
