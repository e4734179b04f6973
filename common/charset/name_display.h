// How names taken from a phone book or a listing are shown on the console.
//
// Redirected to a file or a pipe, the console gets a name's bytes exactly as
// the phone book holds them. A terminal gets them readable: converted from
// the phone book's code page to the terminal's character set, and with every
// control character (C0, DEL and C1, as the code page has them: ESC is 0x27
// in an EBCDIC page, C1 0x80 to 0x9F in ISO 8859-1), and every character the
// terminal's set lacks, shown as '?' (a phone book's BEL, form feed or
// escape sequence never reaches a terminal raw).
#ifndef KV_COMMON_CHARSET_NAME_DISPLAY_H_
#define KV_COMMON_CHARSET_NAME_DISPLAY_H_

#include <bitset>
#include <memory>
#include <string>
#include <string_view>

#include "common/charset/charset.h"
#include "common/io/dos_text.h"

namespace kv {

class NameDisplay {
 public:
  virtual ~NameDisplay() = default;
  // Writes `name`, code-page bytes, to `console`. This one writes them as
  // they are (an LF as CR LF, like all console text).
  virtual void Show(std::string_view name, DosTextWriter& console) const;
};

// The display of a console that is not a terminal.
const NameDisplay& NamesAsTheyAre();

// The bytes of DOS code page `code_page` that stand for control characters:
// C0, DEL and C1 as the platform's converter reads the page; with ASCII's
// control bytes always among them.
std::bitset<256> ControlBytes(int code_page);

// The display of a terminal for names in `code_page`. Without a converter
// the terminal shows the code page itself.
class TerminalNames : public NameDisplay {
 public:
  TerminalNames(std::unique_ptr<CharsetConverter> converter, int code_page)
      : converter_(std::move(converter)), controls_(ControlBytes(code_page)) {}
  void Show(std::string_view name, DosTextWriter& console) const override;

 private:
  // Appends `text`, holding no control byte, as the terminal shows it.
  void Convert(std::string_view text, std::string& shown) const;

  std::unique_ptr<CharsetConverter> converter_;
  std::bitset<256> controls_;
};

// A file name for a terminal: its control characters (C0 and DEL, and C1
// where `utf8`, as UTF-8 holds them) shown as '?', as the names above.
std::string FileNameForTerminal(std::string_view name, bool utf8);

// The display for a console on `fd` showing names in DOS code page
// `code_page`: TerminalNames when `fd` is a terminal (converting unless the
// locale's character set is that code page); nullptr when it is not a
// terminal (NamesAsTheyAre() then).
std::unique_ptr<NameDisplay> NameDisplayFor(int fd, int code_page);

// The display for the names in lines on standard error (warnings and notes)
// in DOS code page `code_page`: as a terminal shows them (TerminalNames, in
// the locale's character set), wherever standard error goes, so that a log
// file reads as the screen would. Unlike the console's, these lines are
// words for people, never data.
std::unique_ptr<NameDisplay> NameDisplayForMessages(int code_page);

}  // namespace kv

#endif  // KV_COMMON_CHARSET_NAME_DISPLAY_H_
