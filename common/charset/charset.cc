// The parts of charset.h that are the same on every platform.
#include "common/charset/charset.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <string>

#include "common/charset/charset_table.h"
#include "common/io/hex.h"

namespace kv {

// The default ConvertAll() converts through Convert() into a temporary string and copies the
// result out. It relies on TakesAnyInput(): the asserts check that all input was used, that no
// problem arose, and that the output fits the caller's room. Passing at_end as false is harmless,
// since such a converter holds nothing back.
std::size_t CharsetConverter::ConvertAll(std::string_view in, char* out) {
  std::string converted;
  CharsetProblem problem;
  const std::size_t used = Convert(in, /*at_end=*/false, converted, problem);
  assert(used == in.size() && problem.kind == CharsetProblem::Kind::kNone);
  assert(converted.size() <= kMostPerInputByte * in.size() + kConvertSlack);
  (void)used;
  return converted.copy(out, converted.size());
}

// The direction alone decides which way the converter goes. The argument order differs between
// OpenToCodePage and OpenFromCodePage only to read naturally.
std::unique_ptr<CharsetConverter> OpenToCodePage(std::string_view charset, int code_page) {
  return OpenWithCodePage(charset, code_page, TableDirection::kUtf8ToCodePage);
}

std::unique_ptr<CharsetConverter> OpenFromCodePage(int code_page, std::string_view charset) {
  return OpenWithCodePage(charset, code_page, TableDirection::kCodePageToUtf8);
}

// For example, "ibm-866" becomes "IBM866". Spaces and other characters are kept.
std::string FoldedCharsetName(std::string_view charset) {
  std::string folded;
  for (char c : charset) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return folded;
}

bool NamesCodePage(std::string_view charset, int code_page) {
  const std::string number = std::to_string(code_page);
  const std::string folded = FoldedCharsetName(charset);
  // For code page 866, "cp-866", "IBM_866" and "866" match, but "CP 866" does not, because the
  // space is kept.
  return folded == number || folded == "CP" + number || folded == "IBM" + number;
}

bool NamesUtf8(std::string_view charset) { return FoldedCharsetName(charset) == "UTF8"; }

// A locale name is language_TERRITORY.CODESET@modifier, each part but the
// first optional.
bool LocaleNameSaysUtf8(std::string_view locale) {
  // For "de_DE.UTF-8@euro", the modifier is cut first, leaving the code set "UTF-8". A name with
  // no dot is checked whole, so "UTF-8" counts but "ru_RU" does not.
  locale = locale.substr(0, locale.find('@'));
  const std::size_t dot = locale.find('.');
  return NamesUtf8(dot == std::string_view::npos ? locale : locale.substr(dot + 1));
}

std::string CodePointText(char32_t code_point) {
  char text[16];
  // %04X pads to at least four digits, giving "U+00E9", and uses more for larger values, as in
  // "U+1F600". The 16 bytes fit "U+" and eight digits.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

std::string HexBytesText(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    // One space between bytes, none before the first.
    if (!text.empty()) text += ' ';
    text += HexByte(static_cast<unsigned char>(byte));
  }
  return text;
}

}  // namespace kv
