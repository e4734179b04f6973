/*
 * Turns the DOS-style colours that Screen keeps into ANSI SGR sequences, and decides from the
 * descriptor and NO_COLOR whether colour is used at all. Write cuts text into runs of CR/LF bytes
 * and runs of other bytes. Show sends sequences only with colour on, and only when the attribute
 * in force changes.
 */
#include "xlt/tabflip_screen.h"

#include <cstdlib>
#include <string>

#include "common/io/dos_text.h"
#include "common/platform/platform.h"

namespace kv::xlt {
namespace {

// The DOS palette orders its first eight colours blue-first (1 blue, 4 red),
// ANSI red-first (1 red, 4 blue); colours 8 to 15 are the bright ones.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// For example, foreground 14 gives 90 + kAnsiOfDos[14 & 7] = 93, and background 4 then adds ";41";
// a side at -1 is left out.
std::string SgrCodes(int foreground, int background) {
  std::string codes;
  if (foreground >= 0) {
    int base = foreground < 8 ? 30 : 90;
    codes += std::to_string(base + kAnsiOfDos[foreground & 7]);
  }
  if (background >= 0) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(40 + kAnsiOfDos[background & 7]);
  }
  return codes;
}

bool IsLineControl(char byte) { return byte == kCr || byte == kLf; }

}  // namespace

void Screen::Show(const Attribute& attribute) {
  if (!colour_ || shown_ == attribute) return;
  // SGR parameters add to those already shown, so the old ones are cleared first; returning to the
  // terminal's own colours needs only this reset.
  if (shown_ != Attribute{}) sink_.Write("\x1b[0m");
  if (attribute != Attribute{}) {
    sink_.Write("\x1b[" + SgrCodes(attribute.foreground, attribute.background) + "m");
  }
  shown_ = attribute;
}

void Screen::Write(std::string_view text) {
  while (!text.empty()) {
    const bool control = IsLineControl(text.front());
    std::size_t run = 1;
    while (run < text.size() && IsLineControl(text[run]) == control) ++run;
    // Runs of CR and LF bytes go out in the terminal's own colours, so no line end or scrolled-in
    // row is painted.
    Show(control ? Attribute{} : wanted_);
    sink_.Write(text.substr(0, run));
    text.remove_prefix(run);
  }
}

void Screen::Line(std::string_view text) {
  Write(text);
  Write(kLineEnd);
}

void Screen::Restore() { Show(Attribute{}); }

bool ScreenShowsColour(int fd) {
  const char* no_colour = std::getenv("NO_COLOR");
  return IsConsole(fd) && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace kv::xlt
