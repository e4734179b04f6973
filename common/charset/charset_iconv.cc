// charset.h on POSIX: the C library's iconv(3) and nl_langinfo(3).
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <string>

#include "common/charset/charset.h"

namespace kv {
namespace {

// What iconv_open() returns when it cannot convert: (iconv_t)-1, by its
// definition.
const iconv_t kNoConverter =
    reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));  // NOLINT(performance-no-int-to-ptr)

class IconvConverter : public CharsetConverter {
 public:
  // Takes both descriptors: `convert` does the work; `decode` goes from the
  // same source to UTF-32LE and tells a character the target lacks from
  // bytes that are no character at all.
  IconvConverter(iconv_t convert, iconv_t decode) : convert_(convert), decode_(decode) {}
  ~IconvConverter() override {
    iconv_close(convert_);
    iconv_close(decode_);
  }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  std::size_t Convert(std::string_view in, bool at_end, std::string& out,
                      CharsetProblem& problem) override {
    problem = CharsetProblem();
    char* next = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
      char block[4096];
      char* block_end = block;
      std::size_t room = sizeof block;
      const std::size_t done = iconv(convert_, &next, &left, &block_end, &room);
      const int error = errno;
      out.append(block, static_cast<std::size_t>(block_end - block));
      if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
      if (error == EINVAL && !at_end) break;  // cut short: the caller hands it in again
      Describe(std::string_view(next, left), error == EINVAL, problem);
      break;
    }
    return static_cast<std::size_t>(next - in.data());
  }

 private:
  // Fills `problem` for the bytes at the front of `rest`, where the
  // conversion stopped.
  void Describe(std::string_view rest, bool cut_short, CharsetProblem& problem) {
    if (!cut_short) {
      char* next = const_cast<char*>(rest.data());
      std::size_t left = rest.size() < 16 ? rest.size() : 16;
      char32_t decoded = 0;
      char* out = reinterpret_cast<char*>(&decoded);
      std::size_t room = sizeof decoded;
      iconv(decode_, nullptr, nullptr, nullptr, nullptr);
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

  // The bytes decoded into a char32_t from UTF-32LE, whatever the host's order.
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
  iconv_t decode_;
};

// iconv's name for DOS code page `code_page`, or "" when it has none.
std::string CodePageName(int code_page) {
  if (code_page <= 0) return "";
  for (const char* prefix : {"CP", "IBM"}) {
    std::string name = prefix + std::to_string(code_page);
    iconv_t probe = iconv_open(name.c_str(), name.c_str());
    if (probe == kNoConverter) continue;
    iconv_close(probe);
    return name;
  }
  return "";
}

std::unique_ptr<CharsetConverter> Open(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return nullptr;
  iconv_t convert = iconv_open(to.c_str(), from.c_str());
  if (convert == kNoConverter) return nullptr;
  iconv_t decode = iconv_open("UTF-32LE", from.c_str());
  if (decode == kNoConverter) {
    iconv_close(convert);
    return nullptr;
  }
  return std::make_unique<IconvConverter>(convert, decode);
}

}  // namespace

std::unique_ptr<CharsetConverter> OpenToCodePage(std::string_view charset, int code_page) {
  return Open(std::string(charset), CodePageName(code_page));
}

std::unique_ptr<CharsetConverter> OpenFromCodePage(int code_page, std::string_view charset) {
  return Open(CodePageName(code_page), std::string(charset));
}

std::unique_ptr<CharsetConverter> OpenCharsets(std::string_view from, std::string_view to) {
  return Open(std::string(from), std::string(to));
}

std::string LocaleCharset() {
  std::string charset;
  if (std::setlocale(LC_ALL, "") != nullptr) charset = nl_langinfo(CODESET);
  std::setlocale(LC_ALL, "C");
  return charset;
}

}  // namespace kv
