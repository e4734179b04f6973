#include "common/charset/charset_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/charset/compose.h"
#include "common/charset/utf8.h"
#include "common/io/byte_scan.h"

namespace kv {
namespace {

constexpr std::size_t kRawBlock = 64 * 1024;
// A letter composes with two marks at most (compose.cc): a letter and its
// marks longer than this compose with no mark after them, and need not wait
// for the next read. Holding them back would let a letter followed by
// endless marks hold the whole text.
constexpr std::size_t kLongestHeld = 16;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Where the last letter of UTF-8 `text` begins, with the combining marks
// after it (0 when it begins the text).
std::size_t LastLetterStart(std::string_view text) {
  for (std::size_t i = text.size(); i > 0; --i) {
    const auto byte = static_cast<unsigned char>(text[i - 1]);
    const bool continuation = IsUtf8Continuation(byte);
    const bool mark = byte == 0xCC || byte == 0xCD;  // begins U+0300 to U+037F
    if (!continuation && !mark) return i - 1;
  }
  return 0;
}

std::uint64_t LineEnds(std::string_view text) {
  return CountByte(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), '\n');
}

}  // namespace

ConvertingSource::ConvertingSource(ByteSource& raw, CharsetConverter& converter, bool utf8)
    : raw_(raw),
      converter_(converter),
      skip_bom_(utf8),
      compose_(utf8),
      raw_block_(new std::uint8_t[kRawBlock]) {}  // not zeroed: a small listing touches one page

std::ptrdiff_t ConvertingSource::Read(std::uint8_t* buffer, std::size_t capacity) {
  if (handed_ == converted_.size()) {
    converted_.clear();
    handed_ = 0;
    if (!Fill()) return error_ != 0 ? -1 : 0;
  }
  const std::size_t count = std::min(capacity, converted_.size() - handed_);
  std::memcpy(buffer, converted_.data() + handed_, count);
  handed_ += count;
  return static_cast<std::ptrdiff_t>(count);
}

bool ConvertingSource::Fill() {
  while (converted_.empty()) {
    if (error_ != 0) return false;
    if (problem_.kind != CharsetProblem::Kind::kNone) {
      error_ = EILSEQ;  // everything before the problem has been handed out
      return false;
    }
    if (raw_ended_ && carry_.empty()) return false;
    // What is carried over from the last read comes first; a read with
    // nothing before it is converted where it lies.
    std::string_view text = carry_;
    if (!raw_ended_) {
      const std::ptrdiff_t got = raw_.Read(raw_block_.get(), kRawBlock);
      if (got < 0) {
        error_ = raw_.error() != 0 ? raw_.error() : EIO;
        return false;
      }
      if (got == 0) raw_ended_ = true;
      const std::string_view block(reinterpret_cast<const char*>(raw_block_.get()),
                                   static_cast<std::size_t>(got));
      if (carry_.empty() || (compose_ && ConvertHeld(block))) {
        text = block;  // converted where it lies
      } else {
        carry_.append(block);
        text = carry_;
      }
    }
    if (skip_bom_) {
      if (text.size() < kUtf8Bom.size() && !raw_ended_) {  // too soon to tell
        carry_ = std::string(text);
        continue;
      }
      if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
      skip_bom_ = false;
    }
    // Composing, the last letter and its marks wait for the next read, which
    // may bring more marks.
    std::string_view held;
    if (compose_) {
      if (!raw_ended_) {
        held = text.substr(LastLetterStart(text));
        if (held.size() > kLongestHeld) held = {};
        text.remove_suffix(held.size());
      }
      if (MayCompose(text)) {
        ComposeUtf8(text, composed_);
        text = composed_;
      }
    }
    std::size_t used = converter_.Convert(text, raw_ended_, converted_, problem_);
    std::uint64_t lines_before = line_ends_;  // the line ends before converted_[counted]
    std::size_t counted = 0;
    while (seen_ && problem_.kind != CharsetProblem::Kind::kNone) {
      // Going on past it: told, and the bytes concerned stand as one '?'.
      lines_before += LineEnds(std::string_view(converted_).substr(counted));
      counted = converted_.size();
      seen_(problem_, lines_before + 1);
      converted_ += '?';
      used += SkippedPast(problem_, text.substr(used));
      problem_ = CharsetProblem();
      used += converter_.Convert(text.substr(used), raw_ended_, converted_, problem_);
    }
    std::string rest(text.substr(used));  // a sequence cut short: a few bytes at most
    rest.append(held);
    carry_ = std::move(rest);
    line_ends_ += LineEnds(converted_);
    if (problem_.kind != CharsetProblem::Kind::kNone) {
      problem_line_ = line_ends_ + 1;
      carry_.clear();
      raw_ended_ = true;
    }
  }
  return true;
}

namespace {

// Whether `text` begins with a whole, well-formed UTF-8 character (or is
// too short to tell).
bool BeginsUtf8Character(std::string_view text) {
  if (text.empty()) return true;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return true;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == text.size()) return true;
    const auto next = static_cast<unsigned char>(text[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
  }
  return true;
}

}  // namespace

std::size_t ConvertingSource::SkippedPast(const CharsetProblem& problem,
                                          std::string_view rest) const {
  if (problem.kind == CharsetProblem::Kind::kUnmappable) {
    return std::min(rest.size(), std::max<std::size_t>(problem.bytes.size(), 1));
  }
  // Bytes that are not valid: the first, and in UTF-8 those after it that
  // begin no character, up to the bytes the problem names.
  std::size_t skip = 1;
  while (compose_ && skip < problem.bytes.size() && skip < rest.size() &&
         !BeginsUtf8Character(rest.substr(skip))) {
    ++skip;
  }
  return std::min(skip, rest.size());
}

bool ConvertingSource::ConvertHeld(std::string_view block) {
  const auto first = static_cast<unsigned char>(block.empty() ? '\0' : block[0]);
  const bool goes_on = IsUtf8Continuation(first) || first == 0xCC || first == 0xCD;
  if (block.empty() || goes_on || skip_bom_) return false;
  const std::size_t before = converted_.size();
  const std::size_t used = converter_.Convert(carry_, /*at_end=*/false, converted_, problem_);
  if (used == carry_.size() && problem_.kind == CharsetProblem::Kind::kNone) {
    carry_.clear();
    return true;
  }
  converted_.resize(before);  // met again, and described, with the block
  problem_ = CharsetProblem();
  return false;
}

void ConvertingSink::Write(const void* data, std::size_t count) {
  if (problem_.kind != CharsetProblem::Kind::kNone || count == 0) return;
  const std::string_view bytes(static_cast<const char*>(data), count);
  if (takes_any_input_) {
    // Writers hand over blocks of a few hundred KiB; a larger write goes in
    // pieces, so that the buffer stays that small.
    constexpr std::size_t kLargestPiece = 512 * 1024;
    for (std::size_t at = 0; at < count; at += kLargestPiece) {
      const std::string_view piece = bytes.substr(at, kLargestPiece);
      const std::size_t room =
          CharsetConverter::kMostPerInputByte * piece.size() + CharsetConverter::kConvertSlack;
      if (room > all_room_) {
        all_.reset(new char[room]);  // not zeroed: a page is touched once written
        all_room_ = room;
      }
      out_.Write(all_.get(), converter_.ConvertAll(piece, all_.get()));
    }
    return;
  }
  if (carry_.empty()) return Convert(bytes, false);  // most writes: converted where they lie
  carry_.append(bytes);
  std::string text;
  text.swap(carry_);
  Convert(text, false);
}

void ConvertingSink::Finish() {
  if (problem_.kind != CharsetProblem::Kind::kNone || carry_.empty()) return;
  std::string text;
  text.swap(carry_);
  Convert(text, true);
}

void ConvertingSink::Convert(std::string_view text, bool at_end) {
  converted_.clear();
  const std::size_t used = converter_.Convert(text, at_end, converted_, problem_);
  carry_.assign(text.substr(used));  // a sequence cut short, handed in again with what follows
  if (!takes_any_input_) line_ends_ += LineEnds(converted_);
  out_.Write(converted_);
  if (problem_.kind != CharsetProblem::Kind::kNone) {
    problem_line_ = line_ends_ + 1;
    carry_.clear();
  }
}

bool LooksLikeUtf8(std::string_view start, bool whole) {
  if (start.substr(0, kUtf8Bom.size()) == kUtf8Bom) return true;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(start.data());
  const std::size_t count = start.size();
  bool saw_multibyte = false;
  int pending = 0;                       // continuation bytes still due
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the next continuation byte
  std::size_t i = 0;
  while (i < count) {
    const std::uint8_t byte = bytes[i];
    if (pending > 0) {
      if (byte < low || byte > high) return false;
      --pending;
      low = 0x80;
      high = 0xBF;
      ++i;
      continue;
    }
    if (byte < 0x80) {
      // Listings are mostly ASCII: step over it eight bytes at a time.
      std::uint64_t word;
      while (i + 8 <= count &&
             (std::memcpy(&word, bytes + i, 8), (word & 0x8080808080808080u) == 0)) {
        i += 8;
      }
      if (i < count && bytes[i] < 0x80) ++i;
      continue;
    }
    saw_multibyte = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
      pending = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      pending = 2;
      if (byte == 0xE0) low = 0xA0;   // no overlong forms
      if (byte == 0xED) high = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      pending = 3;
      if (byte == 0xF0) low = 0x90;
      if (byte == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    ++i;
  }
  return saw_multibyte && (pending == 0 || !whole);
}

}  // namespace kv
