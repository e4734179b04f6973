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
// The terminal's width when it was drawn (0: unknown).
int g_drawn_width = 0;
// The text of the status line while the run shows one, erased or not; empty
// once it is over (EndStatusLine()).
std::string g_text;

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

// A terminal narrowed since the line was drawn may have wrapped it over
// several rows, which a carriage return and spaces cannot reach: the
// cursor goes up to the row where the line now begins (the rows it takes
// at the new width, less the cursor's own) and the screen is cleared from
// there down. Nothing but the status line stands below its first row.
// Returns false where the line still fits its row, or the terminal takes no
// escape sequences. Allocates nothing.
bool ClearWrapped(std::size_t columns) {
  const int width = ScreenColumns(kStandardError);
  if (width <= 0 || width == g_drawn_width || columns < static_cast<std::size_t>(width) ||
      !TakesCursorEscapes(kStandardError)) {
    return false;
  }
  std::size_t rows_above = (columns - 1) / static_cast<std::size_t>(width);
  // "\r", then "ESC [ N A" when N > 0, then "ESC [ J"; the digits by hand.
  char text[48] = "\r";
  std::size_t length = 1;
  if (rows_above > 0) {
    char digits[24];
    std::size_t count = 0;
    for (; rows_above > 0; rows_above /= 10)
      digits[count++] = static_cast<char>('0' + rows_above % 10);
    text[length++] = '\x1b';
    text[length++] = '[';
    while (count > 0) text[length++] = digits[--count];
    text[length++] = 'A';
  }
  text[length++] = '\x1b';
  text[length++] = '[';
  text[length++] = 'J';
  (void)WriteAll(kStandardError, text, length);
  return true;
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
  const int width = ScreenColumns(kStandardError);
  // Drawn on a terminal narrowed since: the old line goes whole first.
  if (g_shown > 0 && width != g_drawn_width) EraseStatusLine();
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
  g_drawn_width = width;
  g_text.assign(text);
}

void EraseStatusLine() {
  if (g_shown == 0) return;
  if (!ClearWrapped(g_shown)) Blank(g_shown);
  g_shown = 0;
}

void RedrawStatusLine() {
  if (g_shown != 0 || g_text.empty()) return;
  // Cut to the terminal's width now, which may have narrowed since.
  const std::string text =
      g_text.substr(0, static_cast<std::size_t>(std::max(StatusLineColumns(), 0)));
  ShowStatusLine(text);
}

void EndStatusLine() {
  EraseStatusLine();
  g_text.clear();
}

}  // namespace kv
