#include "common/charset/name_display.h"

#include <string>

#include "common/platform/platform.h"

namespace kv {
namespace {

constexpr char kShownInstead = '?';

bool IsControl(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code < 0x20 || code == 0x7F;
}

}  // namespace

void NameDisplay::Show(std::string_view name, DosTextWriter& console) const { console.Write(name); }

const NameDisplay& NamesAsTheyAre() {
  static const NameDisplay plain;
  return plain;
}

void TerminalNames::Show(std::string_view name, DosTextWriter& console) const {
  std::string text(name);
  for (char& byte : text) {
    if (IsControl(byte)) byte = kShownInstead;
  }
  if (!converter_) {
    console.Write(text);
    return;
  }
  std::string shown;
  std::string_view rest = text;
  while (!rest.empty()) {
    CharsetProblem problem;
    rest.remove_prefix(converter_->Convert(rest, true, shown, problem));
    if (problem.kind == CharsetProblem::Kind::kNone) break;
    shown += kShownInstead;
    rest.remove_prefix(1);  // a code page has one byte per character
  }
  console.Write(shown);
}

std::unique_ptr<NameDisplay> NameDisplayFor(int fd, int code_page) {
  if (!IsConsole(fd)) return nullptr;
  const std::string charset = LocaleCharset();
  if (charset.empty() || NamesCodePage(charset, code_page)) {
    return std::make_unique<TerminalNames>(nullptr);
  }
  return std::make_unique<TerminalNames>(OpenFromCodePage(code_page, charset));
}

}  // namespace kv
