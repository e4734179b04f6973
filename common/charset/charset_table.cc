#include "common/charset/charset_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/io/byte_scan.h"

namespace kv {
namespace {

// How many bytes at `bytes` (`size` of them) are ASCII, looked at a block at
// a time.
std::size_t AsciiRun(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  for (; size - at >= kScanBlock; at += kScanBlock) {
    const std::uint64_t high = ByteBlock(bytes + at).High();
    if (high != 0) return at + LowestBit(high);
  }
  while (at < size && bytes[at] < 0x80) ++at;
  return at;
}

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The general converter takes over at `in[from]` for the bytes up to the next
// ASCII byte: they hold whole sequences unless the input ends inside one.
// Appends to `out` and returns the new position; stops, as the converter
// does, at a problem or before a sequence cut short at the end.
std::size_t HandOver(CharsetConverter& general, std::string_view in, std::size_t from,
                     bool at_end, std::string& out, CharsetProblem& problem) {
  std::size_t end = from;
  while (end < in.size() && static_cast<std::uint8_t>(in[end]) >= 0x80) ++end;
  return from + general.Convert(in.substr(from, end - from), at_end || end < in.size(), out,
                                problem);
}

class Utf8ToCodePage : public CharsetConverter {
 public:
  Utf8ToCodePage(const CodePageCharacters& characters, std::unique_ptr<CharsetConverter> general)
      : general_(std::move(general)) {
    // A code point that two bytes stand for is left to the general
    // converter, which knows which of them it gives.
    std::fill(std::begin(low_), std::end(low_), kNone);
    std::vector<std::pair<char32_t, int>> high;
    for (int byte = 0x80; byte < 256; ++byte) {
      const char32_t code_point = characters[static_cast<std::size_t>(byte)];
      if (code_point == kUndefinedByte) continue;
      if (code_point < kLowLimit) {
        std::int16_t& entry = low_[code_point];
        entry = entry == kNone ? static_cast<std::int16_t>(byte) : kTwice;
      } else {
        high.emplace_back(code_point, byte);
      }
    }
    std::sort(high.begin(), high.end());
    for (std::size_t i = 0; i < high.size(); ++i) {
      const bool twice = (i > 0 && high[i - 1].first == high[i].first) ||
                         (i + 1 < high.size() && high[i + 1].first == high[i].first);
      if (!twice) high_.emplace_back(high[i].first, static_cast<std::uint8_t>(high[i].second));
    }
  }

  std::size_t Convert(std::string_view in, bool at_end, std::string& out,
                      CharsetProblem& problem) override {
    problem = CharsetProblem();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    const std::size_t size = in.size();
    // Every character through the tables gives one byte for one or more.
    std::size_t written = out.size();
    out.resize(written + size);
    std::size_t at = 0;
    while (at < size) {
      const std::size_t run = AsciiRun(bytes + at, size - at);
      std::memcpy(out.data() + written, bytes + at, run);
      written += run;
      at += run;
      if (at == size) break;
      std::size_t length = 0;
      const int byte = Lookup(bytes + at, size - at, length);
      if (byte >= 0) {
        out[written++] = static_cast<char>(byte);
        at += length;
        continue;
      }
      out.resize(written);
      const std::size_t stop = HandOver(*general_, in, at, at_end, out, problem);
      if (problem.kind != CharsetProblem::Kind::kNone || stop == at) return stop;
      at = stop;
      written = out.size();
      out.resize(written + size - at);
    }
    out.resize(written);
    return at;
  }

 private:
  static constexpr char32_t kLowLimit = 0x800;  // the code points of 1- and 2-byte sequences
  static constexpr std::int16_t kNone = -1;
  static constexpr std::int16_t kTwice = -2;

  // The code page's byte for the UTF-8 sequence at `bytes`, and its length;
  // -1 when the tables cannot tell (the general converter then decides).
  int Lookup(const std::uint8_t* bytes, std::size_t available, std::size_t& length) const {
    const std::uint8_t lead = bytes[0];
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (available < 2 || !IsContinuation(bytes[1])) return -1;
      length = 2;
      return low_[static_cast<std::size_t>((lead & 0x1F) << 6 | (bytes[1] & 0x3F))];
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
      if (available < 3 || !IsContinuation(bytes[1]) || !IsContinuation(bytes[2])) return -1;
      const char32_t code_point =
          static_cast<char32_t>((lead & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
      // Overlong forms and surrogates are left for the general converter
      // to refuse: no table entry has them.
      const auto found =
          std::lower_bound(high_.begin(), high_.end(), std::pair<char32_t, std::uint8_t>(code_point, 0));
      if (found == high_.end() || found->first != code_point) return -1;
      length = 3;
      return found->second;
    }
    return -1;
  }

  std::unique_ptr<CharsetConverter> general_;
  std::int16_t low_[kLowLimit];                               // byte, kNone or kTwice
  std::vector<std::pair<char32_t, std::uint8_t>> high_;  // sorted by code point
};

class CodePageToUtf8 : public CharsetConverter {
 public:
  CodePageToUtf8(const CodePageCharacters& characters, std::unique_ptr<CharsetConverter> general)
      : general_(std::move(general)) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      Utf8& entry = utf8_[byte];
      const char32_t code_point = characters[byte];
      entry.length = code_point == kUndefinedByte
                         ? 0
                         : static_cast<std::uint8_t>(EncodeUtf8(code_point, entry.bytes));
    }
  }

  std::size_t Convert(std::string_view in, bool at_end, std::string& out,
                      CharsetProblem& problem) override {
    problem = CharsetProblem();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    const std::size_t size = in.size();
    // At most four bytes for each, and room for a whole entry's copy.
    std::size_t written = out.size();
    out.resize(written + 4 * size + 4);
    std::size_t at = 0;
    while (at < size) {
      const std::size_t run = AsciiRun(bytes + at, size - at);
      std::memcpy(out.data() + written, bytes + at, run);
      written += run;
      at += run;
      for (; at < size && bytes[at] >= 0x80; ++at) {
        const Utf8& entry = utf8_[bytes[at]];
        if (entry.length == 0) break;
        std::memcpy(out.data() + written, entry.bytes, sizeof entry.bytes);
        written += entry.length;
      }
      if (at == size || bytes[at] < 0x80) continue;
      out.resize(written);
      const std::size_t stop = HandOver(*general_, in, at, at_end, out, problem);
      if (problem.kind != CharsetProblem::Kind::kNone || stop == at) return stop;
      at = stop;
      written = out.size();
      out.resize(written + 4 * (size - at) + 4);
    }
    out.resize(written);
    return at;
  }

 private:
  struct Utf8 {
    std::uint8_t length;  // 0: the general converter decides
    char bytes[4];
  };

  std::unique_ptr<CharsetConverter> general_;
  Utf8 utf8_[256] = {};
};

}  // namespace

std::size_t EncodeUtf8(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | code_point >> 6);
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | code_point >> 12);
    out[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | code_point >> 18);
  out[1] = static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

bool IsAsciiBased(const CodePageCharacters& characters) {
  for (char32_t byte = 0; byte < 0x80; ++byte) {
    if (characters[byte] != byte) return false;
  }
  return true;
}

std::unique_ptr<CharsetConverter> MakeTableConverter(TableDirection direction,
                                                     const CodePageCharacters& characters,
                                                     std::unique_ptr<CharsetConverter> general) {
  if (direction == TableDirection::kUtf8ToCodePage) {
    return std::make_unique<Utf8ToCodePage>(characters, std::move(general));
  }
  return std::make_unique<CodePageToUtf8>(characters, std::move(general));
}

}  // namespace kv
