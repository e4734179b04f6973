// charset.h on Windows, which has no iconv: MultiByteToWideChar and
// WideCharToMultiByte with code-page numbers. A character set is named as on
// POSIX ("UTF-8", "CP1251", "KOI8-R", "ISO-8859-5", "866") and mapped to the
// number of the Windows code page that holds it.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/charset/charset.h"
#include "common/charset/charset_table.h"

namespace kv {
namespace {

// The digits at the end of `text` after `prefix`, or 0.
UINT NumberAfter(const std::string& text, const std::string& prefix) {
  if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()) return 0;
  for (std::size_t i = prefix.size(); i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
  }
  return static_cast<UINT>(std::strtoul(text.c_str() + prefix.size(), nullptr, 10));
}

// The Windows code page of a character set's name, or 0 when Windows has
// none for it.
UINT CodePageOf(std::string_view charset) {
  const std::string name = FoldedCharsetName(charset);
  UINT number = 0;
  if (name == "UTF8") {
    number = CP_UTF8;
  } else if (name == "KOI8R") {
    number = 20866;
  } else if (name == "KOI8U") {
    number = 21866;
  } else if (name == "ASCII" || name == "USASCII" || name == "ANSIX3.41968") {
    number = 20127;
  } else if (UINT part = NumberAfter(name, "ISO8859"); part >= 1 && part <= 15) {
    number = 28590 + part;
  } else {
    for (const char* prefix : {"", "CP", "IBM", "WINDOWS", "MSCP"}) {
      number = NumberAfter(name, prefix);
      if (number != 0) break;
    }
  }
  return number != 0 && ::IsValidCodePage(number) ? number : 0;
}

// Bytes at the end of `in` that may begin a character that `in` cuts short.
std::size_t CutShortTail(UINT code_page, std::string_view in) {
  if (code_page == CP_UTF8) {
    std::size_t back = 0;
    while (back < in.size() && back < 3) {
      const auto byte = static_cast<unsigned char>(in[in.size() - 1 - back]);
      ++back;
      if ((byte & 0xC0) != 0x80) {
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
      }
    }
    return 0;
  }
  if (!in.empty() && ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(in.back()))) return 1;
  return 0;
}

class CodePageConverter : public CharsetConverter {
 public:
  CodePageConverter(UINT from, UINT to) : from_(from), to_(to) {}

  std::size_t Convert(std::string_view in, bool at_end, std::string& out,
                      CharsetProblem& problem) override {
    problem = CharsetProblem();
    const std::string_view whole = in.substr(0, in.size() - (at_end ? 0 : CutShortTail(from_, in)));
    if (ConvertRun(whole, out)) return whole.size();
    // Character by character up to the problem, which is named exactly.
    std::size_t used = 0;
    while (used < whole.size()) {
      const std::string_view character = whole.substr(used, CharacterLength(whole.substr(used)));
      std::wstring wide;
      if (!Decode(character, wide)) {
        problem.kind = CharsetProblem::Kind::kInvalid;
        problem.bytes = std::string(whole.substr(used, BadRunLength(whole.substr(used))));
        return used;
      }
      if (!Encode(wide, out)) {
        problem.kind = CharsetProblem::Kind::kUnmappable;
        problem.bytes = std::string(character);
        problem.code_point = CodePointOf(wide);
        return used;
      }
      used += character.size();
    }
    return used;
  }

 private:
  std::size_t CharacterLength(std::string_view rest) const {
    if (from_ == CP_UTF8) {
      const auto byte = static_cast<unsigned char>(rest[0]);
      const std::size_t length = byte >= 0xF5   ? 1
                                 : byte >= 0xF0 ? 4
                                 : byte >= 0xE0 ? 3
                                 : byte >= 0xC2 ? 2
                                                : 1;
      return length < rest.size() ? length : rest.size();
    }
    return rest.size() > 1 && ::IsDBCSLeadByteEx(from_, static_cast<BYTE>(rest[0])) ? 2 : 1;
  }

  // How many bytes to name for bytes that are not valid: the first, and the
  // bytes outside ASCII that follow it, up to four in all.
  static std::size_t BadRunLength(std::string_view rest) {
    std::size_t length = 1;
    while (length < rest.size() && length < 4 && static_cast<unsigned char>(rest[length]) >= 0x80) {
      ++length;
    }
    return length;
  }

  bool ConvertRun(std::string_view run, std::string& out) const {
    std::wstring wide;
    return Decode(run, wide) && Encode(wide, out);
  }

  // `bytes` in the source code page as UTF-16; false when they are invalid.
  bool Decode(std::string_view bytes, std::wstring& wide) const {
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    const int length =
        ::MultiByteToWideChar(from_, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(from_, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                                 length) == length;
  }

  // Appends `wide` in the target code page; false when a character has no
  // code there (no best-fit look-alikes: the user asked for exact text).
  bool Encode(const std::wstring& wide, std::string& out) const {
    if (wide.empty()) return true;
    const int size = static_cast<int>(wide.size());
    const bool utf8 = to_ == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* report = utf8 ? nullptr : &used_default;
    const int length =
        ::WideCharToMultiByte(to_, flags, wide.data(), size, nullptr, 0, nullptr, report);
    if (length <= 0 || used_default) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    ::WideCharToMultiByte(to_, flags, wide.data(), size, out.data() + start, length, nullptr,
                          nullptr);
    return true;
  }

  static char32_t CodePointOf(const std::wstring& wide) {
    if (wide.size() >= 2 && wide[0] >= 0xD800 && wide[0] < 0xDC00) {
      return 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) +
             (static_cast<char32_t>(wide[1]) - 0xDC00);
    }
    return wide.empty() ? 0 : static_cast<char32_t>(wide[0]);
  }

  UINT from_;
  UINT to_;
};

// What each byte of `code_page` stands for, as MultiByteToWideChar reads
// it; false when the page is not one of single bytes.
bool ReadCharacters(UINT code_page, CodePageCharacters& characters) {
  CPINFO info;
  if (!::GetCPInfo(code_page, &info) || info.MaxCharSize != 1) return false;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t wide[2] = {};
    const int length = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &in, 1, wide, 2);
    if (length == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) {
      characters[byte] = static_cast<char32_t>(wide[0]);
    } else if (length <= 0) {
      characters[byte] = kUndefinedByte;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// A converter between `charset` and DOS code page `code_page` in
// `direction`, or nullptr. A UTF-8 listing and a page of single bytes go
// through tables made from what Windows reads each byte as, so that both
// systems convert the same way; everything else character by character.
std::unique_ptr<CharsetConverter> OpenWithCodePage(std::string_view charset, int code_page,
                                                   TableDirection direction) {
  const UINT other = CodePageOf(charset);
  const UINT page = code_page > 0 && ::IsValidCodePage(static_cast<UINT>(code_page))
                        ? static_cast<UINT>(code_page)
                        : 0;
  if (other == 0 || page == 0) return nullptr;
  const bool to_page = direction == TableDirection::kUtf8ToCodePage;
  auto general = to_page ? std::make_unique<CodePageConverter>(other, page)
                         : std::make_unique<CodePageConverter>(page, other);
  CodePageCharacters characters;
  if (other == CP_UTF8 && ReadCharacters(page, characters) && IsAsciiBased(characters)) {
    return MakeTableConverter(direction, characters, std::move(general));
  }
  return general;
}

std::unique_ptr<CharsetConverter> OpenCharsets(std::string_view from, std::string_view to) {
  const UINT from_page = CodePageOf(from);
  const UINT to_page = CodePageOf(to);
  if (from_page == 0 || to_page == 0) return nullptr;
  return std::make_unique<CodePageConverter>(from_page, to_page);
}

// The console's output code page stands for the locale's character set.
std::string LocaleCharset() {
  UINT code_page = ::GetConsoleOutputCP();
  if (code_page == 0) code_page = ::GetOEMCP();
  return code_page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(code_page);
}

// The names CodePageOf takes, as the manual's WINDOWS section lists them.
std::string KnownCharsetsHint() {
  return "known here: a code page number (1251, CP1251, IBM866), UTF-8, KOI8-R, KOI8-U, "
         "ISO-8859-1 to ISO-8859-15, ASCII";
}

std::string UnknownCodePageHint(int code_page) {
  return "Windows has no code page " + std::to_string(code_page) + " installed";
}

}  // namespace kv
