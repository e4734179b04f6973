#include "common/charset/charset_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kv {
namespace {

constexpr std::size_t kRawBlock = 64 * 1024;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::uint64_t LineEnds(std::string_view text, std::size_t from) {
  return static_cast<std::uint64_t>(
      std::count(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\n'));
}

}  // namespace

ConvertingSource::ConvertingSource(ByteSource& raw, CharsetConverter& converter, bool skip_utf8_bom)
    : raw_(raw), converter_(converter), skip_bom_(skip_utf8_bom) {}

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
    if (!raw_ended_) {
      const std::size_t kept = carry_.size();
      carry_.resize(kept + kRawBlock);
      const std::ptrdiff_t got =
          raw_.Read(reinterpret_cast<std::uint8_t*>(carry_.data() + kept), kRawBlock);
      carry_.resize(kept + static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0)));
      if (got < 0) {
        error_ = raw_.error() != 0 ? raw_.error() : EIO;
        return false;
      }
      if (got == 0) raw_ended_ = true;
    }
    if (skip_bom_) {
      if (carry_.size() < kUtf8Bom.size() && !raw_ended_) continue;  // too soon to tell
      if (carry_.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) carry_.erase(0, kUtf8Bom.size());
      skip_bom_ = false;
    }
    const std::size_t used = converter_.Convert(carry_, raw_ended_, converted_, problem_);
    carry_.erase(0, used);
    line_ends_ += LineEnds(converted_, 0);
    if (problem_.kind != CharsetProblem::Kind::kNone) {
      problem_line_ = line_ends_ + 1;
      carry_.clear();
      raw_ended_ = true;
    }
  }
  return true;
}

void ConvertingSink::Write(const void* data, std::size_t count) {
  if (problem_.kind != CharsetProblem::Kind::kNone || count == 0) return;
  carry_.append(static_cast<const char*>(data), count);
  Convert(false);
}

void ConvertingSink::Finish() {
  if (problem_.kind == CharsetProblem::Kind::kNone && !carry_.empty()) Convert(true);
}

void ConvertingSink::Convert(bool at_end) {
  converted_.clear();
  const std::size_t used = converter_.Convert(carry_, at_end, converted_, problem_);
  carry_.erase(0, used);
  line_ends_ += LineEnds(converted_, 0);
  out_.Write(converted_);
  if (problem_.kind != CharsetProblem::Kind::kNone) {
    problem_line_ = line_ends_ + 1;
    carry_.clear();
  }
}

std::ptrdiff_t Utf8Watch::Read(std::uint8_t* buffer, std::size_t capacity) {
  const std::ptrdiff_t got = raw_.Read(buffer, capacity);
  if (got > 0) Watch(buffer, static_cast<std::size_t>(got));
  return got;
}

void Utf8Watch::Watch(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i < count && seen_ < 3; ++i) first_[seen_++] = bytes[i];
  if (seen_ == 3 && count > 0 && i > 0) {
    starts_with_bom_ = std::memcmp(first_, kUtf8Bom.data(), 3) == 0;
  }
  i = 0;  // the first bytes are judged like the rest
  while (valid_ && i < count) {
    const std::uint8_t byte = bytes[i];
    if (pending_ > 0) {
      if (byte < low_ || byte > high_) valid_ = false;
      --pending_;
      low_ = 0x80;
      high_ = 0xBF;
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
    saw_multibyte_ = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
      pending_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      pending_ = 2;
      if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
      if (byte == 0xED) high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      pending_ = 3;
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;  // nothing above U+10FFFF
    } else {
      valid_ = false;
    }
    ++i;
  }
}

}  // namespace kv
