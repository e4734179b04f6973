/*
 * Builds the ways a name in a DOS code page reaches the console. ControlBytes finds the page's
 * control bytes by converting each byte alone to UTF-8 and checking the code point it yields.
 * TerminalNames uses that set to split a name at each control byte, converts the runs between them
 * and puts '?' in each gap. MessageNames picks its TerminalNames on the first Show, from the
 * locale's character set. FileNameForTerminal masks control characters in file names without
 * converting them.
 */
#include "common/charset/name_display.h"

#include <string>

#include "common/charset/utf8.h"
#include "common/platform/platform.h"

namespace kv {
namespace {

constexpr char kShownInstead = '?';

bool IsAsciiControl(unsigned char code) { return code < 0x20 || code == 0x7F; }

bool IsControlCharacter(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

}  // namespace

std::bitset<256> ControlBytes(int code_page) {
  std::bitset<256> controls;
  for (unsigned code = 0; code < 256; ++code) {
    controls[code] = IsAsciiControl(static_cast<unsigned char>(code));
  }
  // With no converter for the page, only ASCII's C0 and DEL are marked.
  std::unique_ptr<CharsetConverter> to_utf8 = OpenFromCodePage(code_page, "UTF-8");
  if (!to_utf8) return controls;
  for (unsigned code = 0; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    std::string character;
    CharsetProblem problem;
    to_utf8->Convert(std::string_view(&byte, 1), true, character, problem);
    const Utf8Character decoded = DecodeUtf8(character);
    // A byte that converts to nothing decodable keeps only its ASCII mark.
    if (decoded.length != 0 && IsControlCharacter(decoded.code_point)) controls[code] = true;
  }
  return controls;
}

std::string FileNameForTerminal(std::string_view name, bool utf8) {
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto code = static_cast<unsigned char>(name[i]);
    // C1 in UTF-8: C2 80 to C2 9F.
    const bool c1 = utf8 && code == 0xC2 && i + 1 < name.size() &&
                    static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(name[i + 1]) <= 0x9F;
    // Skipping the C2 makes the pair give one '?': "a\xC2\x85b" gives "a?b" where `utf8`, but
    // copies both bytes where not.
    if (c1) ++i;
    shown += IsAsciiControl(code) || c1 ? kShownInstead : name[i];
  }
  return shown;
}

void NameDisplay::Show(std::string_view name, DosTextWriter& console) const { console.Write(name); }

const NameDisplay& NamesAsTheyAre() {
  static const NameDisplay plain;
  return plain;
}

// A control character becomes '?' only once the text around it is
// converted: in an EBCDIC page '?' itself would be converted, to SUB.
void TerminalNames::Show(std::string_view name, DosTextWriter& console) const {
  std::string shown;
  std::size_t start = 0;
  // Going one past the end converts the run after the last control byte; an empty run converts to
  // nothing.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !controls_[static_cast<unsigned char>(name[i])]) continue;
    Convert(name.substr(start, i - start), shown);
    if (i < name.size()) shown += kShownInstead;
    start = i + 1;
  }
  console.Write(shown);
}

void TerminalNames::Convert(std::string_view text, std::string& shown) const {
  if (!converter_) {
    shown += text;
    return;
  }
  while (!text.empty()) {
    CharsetProblem problem;
    // The converter stops at a byte it cannot convert; that byte becomes '?' and conversion
    // resumes after it.
    text.remove_prefix(converter_->Convert(text, true, shown, problem));
    if (problem.kind == CharsetProblem::Kind::kNone) break;
    shown += kShownInstead;
    text.remove_prefix(1);  // a code page has one byte per character
  }
}

std::unique_ptr<NameDisplay> NameDisplayFor(int fd, int code_page) {
  if (!IsConsole(fd)) return nullptr;
  return NameDisplayForMessages(code_page);
}

namespace {

// The display for messages, settled when the first name is shown: most runs
// show none, and reading the locale costs a small run a quarter of its time.
class MessageNames : public NameDisplay {
 public:
  explicit MessageNames(int code_page) : code_page_(code_page) {}
  void Show(std::string_view name, DosTextWriter& console) const override {
    // `display_` is mutable so a const Show can settle it once and reuse it.
    if (!display_) display_ = TerminalNamesForLocale();
    display_->Show(name, console);
  }

 private:
  std::unique_ptr<NameDisplay> TerminalNamesForLocale() const {
    const std::string charset = LocaleCharset();
    // When the locale already reads this code page, no conversion is needed, but control bytes are
    // still masked.
    if (charset.empty() || NamesCodePage(charset, code_page_)) {
      return std::make_unique<TerminalNames>(nullptr, code_page_);
    }
    return std::make_unique<TerminalNames>(OpenFromCodePage(code_page_, charset), code_page_);
  }

  int code_page_;
  mutable std::unique_ptr<NameDisplay> display_;
};

}  // namespace

std::unique_ptr<NameDisplay> NameDisplayForMessages(int code_page) {
  return std::make_unique<MessageNames>(code_page);
}

}  // namespace kv
