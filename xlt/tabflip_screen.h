// Tabflip's screen: where its messages go, in colour where the terminal can
// show it.
//
// The messages go to standard error, which a `>` redirect leaves on the
// terminal; only the runtime-error message goes to standard output.
//
// Colours are those of the 16-colour DOS text palette. They are set the DOS
// way (a text colour and a background that hold until changed) and shown as
// ANSI SGR sequences only when colour is on. On the terminal they cover the
// texts only: before a CR or LF byte, and at Restore(), the terminal gets its
// own colours back, so that no line end, scrolled-in row or shell prompt is
// ever painted. With colour off the bytes are the texts and line ends alone.
#ifndef KV_XLT_TABFLIP_SCREEN_H_
#define KV_XLT_TABFLIP_SCREEN_H_

#include <string_view>

#include "common/io/byte_io.h"

namespace kv::xlt {

// Numbers of the DOS text palette.
enum class DosColour {
  kBlack = 0,
  kGreen = 2,
  kRed = 4,
  kYellow = 14,
};

class Screen {
 public:
  Screen(ByteSink& sink, bool colour) : sink_(sink), colour_(colour) {}

  // Changes the foreground only.
  void SetTextColour(DosColour colour) { wanted_.foreground = static_cast<int>(colour); }
  // Changes the background only (palette numbers 0 to 7).
  void SetBackground(DosColour colour) { wanted_.background = static_cast<int>(colour); }

  // Writes `text` in the current colours; CR and LF bytes in it move the
  // cursor as on DOS.
  void Write(std::string_view text);
  // Writes `text` and CR LF.
  void Line(std::string_view text);
  // Gives the terminal its own colours back if a colour is still shown.
  void Restore();

 private:
  static constexpr int kTerminalOwn = -1;
  struct Attribute {
    int foreground = kTerminalOwn;
    int background = kTerminalOwn;
    bool operator==(const Attribute& other) const {
      return foreground == other.foreground && background == other.background;
    }
    bool operator!=(const Attribute& other) const { return !(*this == other); }
  };

  void Show(const Attribute& attribute);

  ByteSink& sink_;
  bool colour_;
  Attribute wanted_;  // set by the program
  Attribute shown_;   // in force on the terminal
};

// Whether the screen on `fd` shows colour: `fd` is a terminal and NO_COLOR is
// unset or empty.
bool ScreenShowsColour(int fd);

}  // namespace kv::xlt

#endif  // KV_XLT_TABFLIP_SCREEN_H_
