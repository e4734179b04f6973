// How names taken from a phone book or a listing are shown on the console.
//
// Redirected to a file or a pipe, the console gets a name's bytes exactly as
// the phone book holds them. A terminal gets them readable: converted from
// the phone book's code page to the terminal's character set, and with every
// control byte, and every character the terminal's set lacks, shown as '?'
// (a phone book's BEL or form feed never reaches a terminal raw).
#ifndef KV_COMMON_CHARSET_NAME_DISPLAY_H_
#define KV_COMMON_CHARSET_NAME_DISPLAY_H_

#include <memory>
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

// The display of a terminal. Without a converter the terminal shows the
// code page itself, and only control bytes are replaced.
class TerminalNames : public NameDisplay {
 public:
  explicit TerminalNames(std::unique_ptr<CharsetConverter> converter)
      : converter_(std::move(converter)) {}
  void Show(std::string_view name, DosTextWriter& console) const override;

 private:
  std::unique_ptr<CharsetConverter> converter_;
};

// The display for a console on `fd` showing names in DOS code page
// `code_page`: TerminalNames when `fd` is a terminal (converting unless the
// locale's character set is that code page); nullptr when it is not a
// terminal (NamesAsTheyAre() then).
std::unique_ptr<NameDisplay> NameDisplayFor(int fd, int code_page);

}  // namespace kv

#endif  // KV_COMMON_CHARSET_NAME_DISPLAY_H_
