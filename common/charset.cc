// The parts of charset.h that are the same on every platform.
#include "common/charset.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace kv {
namespace {

// Upper case, with '-' and '_' left out: "utf_8" and "UTF8" become "UTF8".
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return folded;
}

}  // namespace

bool NamesCodePage(std::string_view charset, int code_page) {
  const std::string number = std::to_string(code_page);
  const std::string folded = Folded(charset);
  return folded == number || folded == "CP" + number || folded == "IBM" + number;
}

bool NamesUtf8(std::string_view charset) { return Folded(charset) == "UTF8"; }

std::string CodePointText(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

std::string HexBytesText(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(byte));
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

}  // namespace kv
