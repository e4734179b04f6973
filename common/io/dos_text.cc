#include "common/io/dos_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/io/byte_scan.h"

namespace kv {

char* CopyAsDosText(std::string_view text, char* out) {
  for (std::size_t lf = text.find(kLf); lf != std::string_view::npos; lf = text.find(kLf)) {
    std::memcpy(out, text.data(), lf);
    out += lf;
    *out++ = kCr;
    *out++ = kLf;
    text.remove_prefix(lf + 1);
  }
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

void DosTextWriter::Write(std::string_view text) {
  // Console texts are short: a piece at a time through a small buffer.
  constexpr std::size_t kPiece = 256;
  char converted[2 * kPiece];
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, kPiece);
    text.remove_prefix(piece.size());
    const char* end = CopyAsDosText(piece, converted);
    sink_.Write(converted, static_cast<std::size_t>(end - converted));
  }
}

void DosTextWriter::Line(std::string_view text) {
  Write(text);
  EndLine();
}

int DosTextReader::Get() {
  Detach();
  while (!ended_) {
    int byte = reader_.Get();
    if (byte == ByteReader::kEnd || byte == kEndOfText) {
      ended_ = true;
    } else if (byte != kCr) {
      return byte;
    } else {
      ++crs_dropped_;
    }
  }
  return kEnd;
}

namespace {

constexpr auto Stops = [](const ByteBlock& block) { return DosTextReader::LineStops(block); };

// How many of the `size` bytes at `bytes` come before the first stop byte;
// `readable` bytes from `bytes` on are in the buffer.
std::size_t OrdinaryRun(const std::uint8_t* bytes, std::size_t size, std::size_t readable) {
  return FindFirst(bytes, size, readable, Stops);
}

}  // namespace

std::size_t DosTextReader::FirstStop(const std::uint8_t* bytes, std::size_t window,
                                     std::size_t available) {
  const std::uint64_t at = reader_.position();
  std::size_t offset = 0;
  while (offset < window) {
    const std::uint64_t here = at + offset;
    if (here < mask_from_ || here - mask_from_ >= mask_length_) {
      // A new block, from here on.
      mask_from_ = here;
      mask_length_ = std::min(available - offset, kScanBlock);
      if (mask_length_ == kScanBlock) {
        mask_ = Stops(ByteBlock(bytes + offset));
      } else {
        std::uint8_t tail[kScanBlock] = {};
        std::memcpy(tail, bytes + offset, mask_length_);
        mask_ = Stops(ByteBlock(tail)) & ((std::uint64_t{1} << mask_length_) - 1);
      }
    }
    const auto skipped = static_cast<std::size_t>(here - mask_from_);
    const std::uint64_t ahead = mask_ >> skipped;
    if (ahead != 0) return std::min(window, offset + LowestBit(ahead));
    offset += mask_length_ - skipped;
  }
  return window;
}

static_assert(kCr < kEndOfText && kLf < kEndOfText, "the marks up to 0x1A hold every stop byte");

bool DosTextReader::TakeFromNewSpan(std::string_view& line, std::size_t capacity) {
  if (ended_ || !MarkSpan(capacity)) return false;
  return FindPlainLine(capacity, line) == Found::kLine;
}

bool DosTextReader::MarkSpan(std::size_t capacity) {
  if (before_move_) before_move_();
  Sync();
  const std::uint8_t* bytes = nullptr;
  const std::size_t available = reader_.BufferedAtLeast(capacity + 2, bytes);
  if (available == 0) return false;
  // After a line read byte by byte, the bytes ahead may still be those
  // marked, where they were.
  const std::uint64_t offset = reader_.position() - span_position_;
  if (offset < span_size_ && bytes == span_ + offset &&
      span_size_ - offset >= std::min(available, capacity + 2)) {
    SetCursor(static_cast<std::size_t>(offset));
    return true;
  }
  if (!stops_store_) {
    stops_store_.reset(new std::uint64_t[kMaxSpan / kScanBlock + 2]);  // not zeroed: written below
    stops_ = stops_store_.get();
  }
  span_ = bytes;
  span_position_ = reader_.position();
  span_size_ = std::min(available, kMaxSpan);
  words_ = (span_size_ + kScanBlock - 1) / kScanBlock;
  // The last block reads the buffer's slack (ByteReader::kReadSlack) past
  // the bytes buffered; its bits there are cleared.
  for (std::size_t word = 0; word < words_; ++word) {
    stops_[word] = ByteBlock(bytes + word * kScanBlock).AtMost(kEndOfText);
  }
  const std::size_t tail = span_size_ % kScanBlock;
  if (tail != 0) stops_[words_ - 1] &= (std::uint64_t{1} << tail) - 1;
  stops_[words_] = stops_[words_ + 1] = 0;
  SetCursor(0);
  return true;
}

std::size_t DosTextReader::GetLine(char* out, std::size_t capacity, std::size_t& first_zero) {
  Detach();
  std::size_t count = 0;
  first_zero = kNoZero;
  bool line_over = false;
  while (!line_over && count < capacity && !ended_) {
    const std::uint8_t* bytes = nullptr;
    const std::size_t available = reader_.Buffered(bytes);
    if (available == 0) {
      ended_ = true;
      break;
    }
    // Take no more bytes than could all be copied: each byte stores at most
    // one, so `out` never overflows; a dropped CR leaves room for the next
    // round.
    const std::size_t take = std::min(available, capacity - count);
    std::size_t used = 0;
    while (used < take) {
      const std::size_t run = OrdinaryRun(bytes + used, take - used, available - used);
      if (run != 0) std::memcpy(out + count, bytes + used, run);
      count += run;
      used += run;
      if (used == take) break;
      const char byte = static_cast<char>(bytes[used++]);
      if (byte == kCr) {
        ++crs_dropped_;
        continue;
      }
      if (byte == kEndOfText) {
        ended_ = true;
        line_over = true;
        break;
      }
      if (byte == '\0' && first_zero == kNoZero) first_zero = count;
      out[count++] = byte;
      if (byte == kLf) {
        line_over = true;
        break;
      }
    }
    reader_.Skip(used);
  }
  if (first_zero == kNoZero) first_zero = count;
  return count;
}

}  // namespace kv
