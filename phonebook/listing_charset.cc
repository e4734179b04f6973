#include "phonebook/listing_charset.h"

#include <memory>

namespace kv::phonebook {
namespace {

std::string CodePageText(int code_page) { return "code page " + std::to_string(code_page); }

// "bytes E2 80" or "byte FF".
std::string BytesText(const std::string& bytes) {
  return (bytes.size() == 1 ? "byte " : "bytes ") + HexBytesText(bytes);
}

// Whether every byte of `bytes` stands for a letter in `code_page`: Latin
// letters beyond ASCII, Greek or Cyrillic, as a DOS page has them.
bool CodePageLetters(const std::string& bytes, int code_page) {
  std::unique_ptr<CharsetConverter> to_utf8 = OpenFromCodePage(code_page, "UTF-8");
  // Empty input gives false, so the hint needs at least one byte, and a code page with no
  // converter to UTF-8 gives no hint.
  if (!to_utf8 || bytes.empty()) return false;
  for (char byte : bytes) {
    std::string utf8;
    CharsetProblem problem;
    // Each byte is converted on its own, and `problem` is never looked at: only the length of the
    // UTF-8 result decides.
    to_utf8->Convert(std::string_view(&byte, 1), true, utf8, problem);
    if (utf8.size() != 2) return false;  // U+0080 to U+07FF
    // Decodes the two-byte sequence from 5 bits of the lead byte and 6 of the trail byte; C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    const char32_t character = ((static_cast<unsigned char>(utf8[0]) & 0x1Fu) << 6) |
                               (static_cast<unsigned char>(utf8[1]) & 0x3Fu);
    // U+00C0 to U+024F, without U+00D7 and U+00F7, which lie inside that range but are not
    // letters.
    const bool latin =
        character >= 0xC0 && character <= 0x24F && character != 0xD7 && character != 0xF7;
    const bool greek_or_cyrillic = character >= 0x386 && character <= 0x4FF;
    if (!latin && !greek_or_cyrillic) return false;
  }
  return true;
}

// Whether `bytes` begin a UTF-8 sequence that is only cut short (E2 80 of
// an em dash): UTF-8 gone wrong, not a code page's text.
bool BeginsUtf8Sequence(const std::string& bytes) {
  // The lead byte is read unchecked, so the caller must pass at least one byte;
  // CodePageListingHint tests for that before it calls.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  // The sequence length that the lead byte calls for: E2 gives 3. C0, C1 and F5 to FF begin no
  // sequence and give 0.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  // Only a sequence shorter than its lead calls for counts. E2 80 (2 < 3) passes; E2 80 94 does
  // not.
  if (length == 0 || bytes.size() >= length) return false;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < 0x80 || next > 0xBF) return false;
  }
  return true;
}

}  // namespace

std::string CodePageListingHint(const CharsetProblem& problem, const ListingCharset& charset) {
  // The hint applies only to invalid bytes, not to unmappable ones, and only with a named set that
  // NamesUtf8 accepts. The empty test must come before BeginsUtf8Sequence, which reads the first
  // byte.
  if (problem.kind != CharsetProblem::Kind::kInvalid || problem.bytes.empty() || !charset.name ||
      !NamesUtf8(*charset.name) || BeginsUtf8Sequence(problem.bytes) ||
      !CodePageLetters(problem.bytes, charset.code_page)) {
    return "";
  }
  const std::string page = CodePageText(charset.code_page);
  return "; read as " + page + " they are letters: if the listing is in " + page +
         ", compile it without --charset";
}

std::optional<NamedCharset> FindCharsetLine(std::string_view start) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // The mark is skipped so that the first line's ';' test sees the line itself.
  if (start.substr(0, kBom.size()) == kBom) start.remove_prefix(kBom.size());
  std::uint64_t number = 0;
  // Only whole lines count: the last one may be cut where the look ended.
  for (std::size_t end = start.find('\n'); end != std::string_view::npos; end = start.find('\n')) {
    std::string_view line = start.substr(0, end);
    start.remove_prefix(end + 1);
    // Empty lines are counted too, so `number` matches an editor's line count from 1.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The first line that is neither empty nor a comment ends the header, so a charset line after
    // it is never found.
    if (line[0] != ';') break;
    if (line.substr(0, kCharsetLine.size()) != kCharsetLine) continue;
    line.remove_prefix(kCharsetLine.size());
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // A charset line with no name after its trailing spaces ends the search with none; later lines
    // are not searched.
    if (line.empty()) return std::nullopt;
    return NamedCharset{std::string(line), number};
  }
  return std::nullopt;
}

std::optional<int> ParseCodePage(std::string_view text) {
  // At most five digits, so the sum stays below 100000 and cannot overflow an int. "0" and "65536"
  // to "99999" fail the range test below. Leading zeros are accepted: "00866" gives 866.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int number = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  if (number < 1 || number > 65535) return std::nullopt;
  return number;
}

std::string CharsetCheck(const ListingCharset& charset) {
  // Without the options nothing is converted but names on a terminal:
  // no check, so that a system without conversions runs as it always did.
  if (!charset.name && charset.code_page == kDefaultCodePage) return "";
  const std::string number = std::to_string(charset.code_page);
  // The code page is checked first, so a bad --codepage is reported even when --charset is given
  // as well.
  if (!OpenFromCodePage(charset.code_page, "UTF-8")) {
    return "--codepage=" + number + ": unknown code page (" +
           UnknownCodePageHint(charset.code_page) + ")";
  }
  if (!charset.name) return "";
  // Both directions must open: from the named set to the code page, and from the code page back to
  // it.
  if (!OpenToCodePage(*charset.name, charset.code_page) ||
      !OpenFromCodePage(charset.code_page, *charset.name)) {
    return "--charset=" + *charset.name + ": unknown character set, or none that code page " +
           number + " converts to (" + KnownCharsetsHint() + ")";
  }
  return "";
}

std::string CompileProblemText(const CharsetProblem& problem, const ListingCharset& charset) {
  // An unmappable problem names the character and its bytes. Any other kind is reported as bytes
  // that are not valid in the named set, and with no name that set is written as empty text.
  if (problem.kind == CharsetProblem::Kind::kUnmappable) {
    return "character " + CodePointText(problem.code_point) + " (" + BytesText(problem.bytes) +
           ") is not in " + CodePageText(charset.code_page);
  }
  return BytesText(problem.bytes) + (problem.bytes.size() == 1 ? " is" : " are") + " not valid " +
         charset.name.value_or("");
}

std::string DecompileProblemText(const CharsetProblem& problem, std::uint64_t line,
                                 const ListingCharset& charset) {
  std::string text = "Error in listing line " + std::to_string(line) + ": " +
                     BytesText(problem.bytes) + " of " + CodePageText(charset.code_page);
  if (problem.kind == CharsetProblem::Kind::kUnmappable) {
    text += " (" + CodePointText(problem.code_point) + ")";
  }
  return text + " cannot be written in " + charset.name.value_or("");
}

}  // namespace kv::phonebook
