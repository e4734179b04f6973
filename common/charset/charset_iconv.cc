// charset.h on POSIX: the C library's iconv(3) and nl_langinfo(3).
#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "common/charset/charset.h"
#include "common/charset/charset_table.h"
#include "common/charset/charset_tables.h"

namespace kv {
namespace {

// What iconv_open() returns when it cannot convert: (iconv_t)-1, by its
// definition.
const iconv_t kNoConverter =
    reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));  // NOLINT(performance-no-int-to-ptr)

constexpr std::size_t kOutputRoom = 64 * 1024;

class IconvConverter : public CharsetConverter {
 public:
  // Takes `convert`, which does the work, from character set `from`. A
  // second descriptor from the same source to UCS-4LE tells a character the
  // target lacks from bytes that are no character at all; it is opened at
  // the first problem, since most runs have none.
  //
  // A character set with shift states (UTF-7, UTF-16 with its byte-order
  // mark, the ISO-2022 sets) reads the same bytes differently by what came
  // before them: for those the second descriptor is opened at once and given
  // every byte the conversion takes, so that at a problem it stands in the
  // same state and names the character the bytes stand for there.
  IconvConverter(iconv_t convert, std::string from)
      : convert_(convert), from_(std::move(from)), in_step_(HasShiftStates(from_)) {
    if (in_step_) decode_ = iconv_open("UCS-4LE", from_.c_str());
  }
  ~IconvConverter() override {
    iconv_close(convert_);
    if (decode_ != kNoConverter) iconv_close(decode_);
  }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  std::size_t Convert(std::string_view in, bool at_end, std::string& out,
                      CharsetProblem& problem) override {
    problem = CharsetProblem();
    char* next = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
      // Room for the whole conversion in most cases, and never less than
      // 64 KiB: each call of iconv costs more than the bytes it converts.
      const std::size_t start = out.size();
      out.resize(start + std::max<std::size_t>(4 * left, kOutputRoom));
      char* write = out.data() + start;
      std::size_t room = out.size() - start;
      char* const before = next;
      const std::size_t done = iconv(convert_, &next, &left, &write, &room);
      const int error = errno;
      if (in_step_) KeepInStep(before, static_cast<std::size_t>(next - before));
      out.resize(static_cast<std::size_t>(write - out.data()));
      if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
      if (error == EINVAL && !at_end) break;  // cut short: the caller hands it in again
      Describe(std::string_view(next, left), error == EINVAL, problem);
      break;
    }
    return static_cast<std::size_t>(next - in.data());
  }

 private:
  // Whether the character set `name` has shift states (see above), by the
  // names iconv knows such sets by.
  static bool HasShiftStates(const std::string& name) {
    const std::string folded = FoldedCharsetName(name);
    for (const char* family :
         {"UTF7",      "UTF16", "UTF32",  "UCS2",    "UCS4",    "UNICODE", "ISO2022",
          "CSISO2022", "HZ",    "IBM93",  "IBM1364", "IBM1371", "IBM1388", "IBM1390",
          "IBM1399",   "CP93",  "CP1364", "CP1371",  "CP1388",  "CP1390",  "CP1399"}) {
      if (folded.compare(0, std::strlen(family), family) == 0) return true;
    }
    return false;
  }

  // Gives the second descriptor the `count` bytes at `bytes` that the
  // conversion took, whole characters and shifts, so that it stands where
  // the conversion stands. Where it cannot follow, it is closed, and a
  // problem is then named by its bytes alone.
  void KeepInStep(char* bytes, std::size_t count) {
    if (decode_ == kNoConverter) return;
    char scratch[1024];
    while (count > 0) {
      char* out = scratch;
      std::size_t room = sizeof scratch;
      if (iconv(decode_, &bytes, &count, &out, &room) == static_cast<std::size_t>(-1) &&
          errno != E2BIG) {
        iconv_close(decode_);
        decode_ = kNoConverter;
        lost_step_ = true;
        return;
      }
    }
  }

  // Fills `problem` for the bytes at the front of `rest`, where the
  // conversion stopped.
  void Describe(std::string_view rest, bool cut_short, CharsetProblem& problem) {
    if (decode_ == kNoConverter && !lost_step_) decode_ = iconv_open("UCS-4LE", from_.c_str());
    if (!cut_short && decode_ != kNoConverter) {
      char* next = const_cast<char*>(rest.data());
      std::size_t left = rest.size() < 16 ? rest.size() : 16;
      char32_t decoded = 0;
      char* out = reinterpret_cast<char*>(&decoded);
      std::size_t room = sizeof decoded;
      // A set without shift states reads the bytes alike in any state.
      if (!in_step_) iconv(decode_, nullptr, nullptr, nullptr, nullptr);
      iconv(decode_, &next, &left, &out, &room);
      if (room == 0) {
        problem.kind = CharsetProblem::Kind::kUnmappable;
        problem.code_point = LittleEndian(decoded);
        problem.bytes.assign(rest.data(), static_cast<std::size_t>(next - rest.data()));
        return;
      }
    }
    problem.kind = CharsetProblem::Kind::kInvalid;
    problem.bytes.assign(rest.substr(0, BadRunLength(rest)));
  }

  // The bytes decoded into a char32_t from UCS-4LE, whatever the host's order.
  static char32_t LittleEndian(char32_t stored) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&stored);
    return static_cast<char32_t>(bytes[0]) | static_cast<char32_t>(bytes[1]) << 8 |
           static_cast<char32_t>(bytes[2]) << 16 | static_cast<char32_t>(bytes[3]) << 24;
  }

  // How many bytes to name for bytes that are not valid: the first, and the
  // bytes outside ASCII that follow it, up to four in all.
  static std::size_t BadRunLength(std::string_view rest) {
    std::size_t length = 1;
    while (length < rest.size() && length < 4 && static_cast<unsigned char>(rest[length]) >= 0x80) {
      ++length;
    }
    return length < rest.size() ? length : rest.size();
  }

  iconv_t convert_;
  std::string from_;
  bool in_step_;  // decode_ follows convert_ (see above)
  bool lost_step_ = false;
  iconv_t decode_ = kNoConverter;
};

// A character set's name holds no '/' and no ',': iconv reads what follows
// them as conversion options (//TRANSLIT, //IGNORE), which would change what
// a run writes instead of naming a set.
bool IsPlainName(const std::string& name) { return name.find_first_of("/,") == std::string::npos; }

std::unique_ptr<CharsetConverter> Open(const std::string& from, const std::string& to) {
  if (!IsPlainName(from) || !IsPlainName(to)) return nullptr;
  iconv_t convert = iconv_open(to.c_str(), from.c_str());
  if (convert == kNoConverter) return nullptr;
  return std::make_unique<IconvConverter>(convert, from);
}

// What each byte of the code page iconv knows as `name` stands for; false
// when the page is not one of single bytes (a byte begins a longer
// sequence, or gives more than one character).
bool ReadCharacters(const std::string& name, CodePageCharacters& characters) {
  if (!IsPlainName(name)) return false;
  // UCS-4LE is built into the C library: no module to load for it.
  iconv_t decode = iconv_open("UCS-4LE", name.c_str());
  if (decode == kNoConverter) return false;
  bool single_bytes = true;
  for (std::size_t byte = 0; byte < 256 && single_bytes; ++byte) {
    char in = static_cast<char>(byte);
    char* next = &in;
    std::size_t left = 1;
    unsigned char decoded[8] = {};
    char* out = reinterpret_cast<char*>(decoded);
    std::size_t room = sizeof decoded;
    iconv(decode, nullptr, nullptr, nullptr, nullptr);
    const std::size_t done = iconv(decode, &next, &left, &out, &room);
    if (done == static_cast<std::size_t>(-1) && errno == EILSEQ) {
      characters[byte] = kUndefinedByte;
    } else if (done == static_cast<std::size_t>(-1) || room != sizeof decoded - 4) {
      single_bytes = false;
    } else {
      characters[byte] =
          static_cast<char32_t>(decoded[0]) | static_cast<char32_t>(decoded[1]) << 8 |
          static_cast<char32_t>(decoded[2]) << 16 | static_cast<char32_t>(decoded[3]) << 24;
    }
  }
  iconv_close(decode);
  return single_bytes;
}

// The names iconv may know a code page by, in the order they are tried.
constexpr const char* kPagePrefixes[] = {"CP", "IBM"};

// iconv for what the tables of a built-in page hand over, opened when that
// first happens: an ordinary listing never needs it, and a run that loads
// no converter module starts faster. Opened, it converts and names each
// problem as it does on the iconv road; where the system has no converter
// for the page after all, the bytes are named as not valid.
class IconvWhenNeeded : public CharsetConverter {
 public:
  IconvWhenNeeded(std::string charset, int code_page, bool to_page)
      : charset_(std::move(charset)), code_page_(code_page), to_page_(to_page) {}

  std::size_t Convert(std::string_view in, bool at_end, std::string& out,
                      CharsetProblem& problem) override {
    for (const char* prefix : kPagePrefixes) {
      if (opened_) break;
      const std::string page = prefix + std::to_string(code_page_);
      opened_ = to_page_ ? Open(charset_, page) : Open(page, charset_);
    }
    if (opened_) return opened_->Convert(in, at_end, out, problem);
    problem = CharsetProblem();
    if (in.empty()) return 0;
    problem.kind = CharsetProblem::Kind::kInvalid;
    problem.bytes.assign(in.substr(0, 1));
    return 0;
  }

 private:
  std::string charset_;
  int code_page_;
  bool to_page_;
  std::unique_ptr<CharsetConverter> opened_;
};

// What each byte of a built-in page stands for; false when `code_page` is
// not one of them.
bool BuiltinCharacters(int code_page, CodePageCharacters& characters) {
  for (std::size_t i = 0; i < kBuiltinCharsetCount; ++i) {
    const BuiltinCharset& builtin = kBuiltinCharsets[i];
    if (builtin.code_page != code_page) continue;
    for (char32_t byte = 0; byte < 0x80; ++byte) characters[byte] = byte;
    for (std::size_t high = 0; high < 0x80; ++high) {
      const char16_t character = builtin.high[high];
      characters[0x80 + high] = character == kUndefinedHigh ? kUndefinedByte : character;
    }
    return true;
  }
  return false;
}

// UTF-8 by a name iconv takes as it is (not "utf_8", which it refuses).
bool IconvNamesUtf8(std::string_view charset) {
  std::string upper;
  for (char c : charset) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "UTF-8" || upper == "UTF8";
}

}  // namespace

// A converter between `charset` and DOS code page `code_page` in
// `direction`, or nullptr. A UTF-8 listing and a page of single bytes go
// through tables (for a built-in page, made without iconv); everything else
// through iconv alone.
std::unique_ptr<CharsetConverter> OpenWithCodePage(std::string_view charset, int code_page,
                                                   TableDirection direction) {
  if (code_page <= 0 || charset.empty()) return nullptr;
  const bool to_page = direction == TableDirection::kUtf8ToCodePage;
  CodePageCharacters builtin;
  if (IconvNamesUtf8(charset) && BuiltinCharacters(code_page, builtin)) {
    return MakeTableConverter(
        direction, builtin,
        std::make_unique<IconvWhenNeeded>(std::string(charset), code_page, to_page));
  }
  // The names iconv may know the page by: the first that opens is it.
  for (const char* prefix : kPagePrefixes) {
    const std::string page = prefix + std::to_string(code_page);
    const std::string other(charset);
    std::unique_ptr<CharsetConverter> general = to_page ? Open(other, page) : Open(page, other);
    if (!general) continue;
    CodePageCharacters characters;
    if (NamesUtf8(charset) && ReadCharacters(page, characters) && IsAsciiBased(characters)) {
      return MakeTableConverter(direction, characters, std::move(general));
    }
    return general;
  }
  return nullptr;
}

std::unique_ptr<CharsetConverter> OpenCharsets(std::string_view from, std::string_view to) {
  return Open(std::string(from), std::string(to));
}

namespace {

// The locale name the C library takes the character type from: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view CharacterTypeLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

std::string LocaleCharset() {
  std::string charset;
  if (std::setlocale(LC_ALL, "") != nullptr) {
    charset = nl_langinfo(CODESET);
  } else if (LocaleNameSaysUtf8(CharacterTypeLocale())) {
    charset = "UTF-8";
  }
  std::setlocale(LC_ALL, "C");
  return charset;
}

std::string KnownCharsetsHint() { return "iconv -l lists those known"; }

std::string UnknownCodePageHint(int code_page) {
  const std::string number = std::to_string(code_page);
  return "iconv -l lists those known, as CP" + number + " or IBM" + number;
}

}  // namespace kv
