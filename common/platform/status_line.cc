#include "common/platform/status_line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/output/write_all.h"
#include "common/platform/platform.h"

namespace kv {
namespace {

constexpr int kStandardError = 2;
constexpr int kUnknownWidth = 80;

// The columns the status line shown takes; 0 when none is shown.
std::size_t g_shown = 0;

// Overwrites the line with spaces from a fixed buffer and returns to its
// start: a carriage return and spaces work on every terminal, with or
// without escape sequences.
void Blank(std::size_t columns) {
  static constexpr char kSpaces[] =
      "\r                                                                ";
  constexpr std::size_t kRoom = sizeof kSpaces - 2;  // the spaces alone
  std::size_t first = std::min(columns, kRoom);
  (void)WriteAll(kStandardError, kSpaces, first + 1);  // with the carriage return
  for (std::size_t left = columns - first; left > 0;) {
    const std::size_t part = std::min(left, kRoom);
    (void)WriteAll(kStandardError, kSpaces + 1, part);
    left -= part;
  }
  (void)WriteAll(kStandardError, "\r", 1);
}

}  // namespace

bool StatusLineWanted() {
  if (!IsConsole(kStandardError)) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

int StatusLineColumns() {
  const int width = ScreenColumns(kStandardError);
  return (width > 1 ? width : kUnknownWidth) - 1;
}

void ShowStatusLine(std::string_view text) {
  std::string line = "\r";
  line += text;
  if (text.size() < g_shown) {
    // Spaces cover the rest of a longer line before; the cursor comes back
    // to the end of the text, where a terminal's cursor stands after a line.
    line.append(g_shown - text.size(), ' ');
    line += '\r';
    line += text;
  }
  (void)WriteAll(kStandardError, line.data(), line.size());
  g_shown = text.size();
}

void EraseStatusLine() {
  if (g_shown == 0) return;
  Blank(g_shown);
  g_shown = 0;
}

}  // namespace kv
