#include "phonebook/listing_writer.h"

#include <cstring>

#include "common/byte_scan.h"
#include "common/dos_text.h"

namespace kv::phonebook {
namespace {

// Text is appended in pieces of at most this many bytes, so that a piece
// fits the buffer even when each of its bytes is an LF that becomes CR LF.
// Values are short strings: one piece each.
constexpr std::size_t kPieceLength = 256;

}  // namespace

void ListingWriter::Header(std::string_view program, std::string_view version) {
  Line("; *** Korvane Phonebook ***");
  Append("; decompiled by ");
  Append(program);
  Append(" ");
  Append(version);
  Line(" ");
  Line();
}

void ListingWriter::Tagged(char tag, std::string_view value) {
  if (value.size() > kPieceLength) {  // no short string: the slower road
    Room(3);
    buffer_[used_++] = tag;
    buffer_[used_++] = ':';
    buffer_[used_++] = ' ';
    Line(value.substr(0, value.find('\0')));
    return;
  }
  // Tag lines are most of a listing: each is put together here in one pass
  // that stops only at a zero byte (the value's end) and at LF (written as
  // CR LF).
  Room(3 + 2 * value.size() + 2);
  char* end = buffer_ + used_;
  *end++ = tag;
  *end++ = ':';
  *end++ = ' ';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
  for (std::size_t next = 0;;) {
    const std::size_t run =
        RunBeforeStop(bytes + next, value.size() - next, kLf + 1,
                      [](std::uint8_t byte) { return byte == 0 || byte == kLf; });
    if (run != 0) std::memcpy(end, bytes + next, run);
    end += run;
    next += run;
    if (next == value.size() || bytes[next] == 0) break;
    *end++ = kCr;
    *end++ = kLf;
    ++next;
  }
  *end++ = kCr;
  *end++ = kLf;
  used_ = static_cast<std::size_t>(end - buffer_);
}

void ListingWriter::OptionalField(char tag, std::uint8_t length, std::string_view value) {
  // The length byte decides, not the text: a field that starts with a zero
  // byte still gets its (empty) line.
  if (length != 0) Tagged(tag, value);
}

void ListingWriter::Line(std::string_view text) {
  Append(text);
  EndLine();
}

void ListingWriter::Flush() {
  if (used_ == 0) return;
  sink_.Write(buffer_, used_);
  used_ = 0;
}

void ListingWriter::Append(std::string_view text) {
  while (!text.empty()) {
    std::string_view piece = text.substr(0, kPieceLength);
    text.remove_prefix(piece.size());
    Room(2 * piece.size());
    char* end = buffer_ + used_;
    for (std::size_t lf = piece.find(kLf); lf != std::string_view::npos; lf = piece.find(kLf)) {
      std::memcpy(end, piece.data(), lf);
      end += lf;
      *end++ = kCr;
      *end++ = kLf;
      piece.remove_prefix(lf + 1);
    }
    std::memcpy(end, piece.data(), piece.size());
    used_ = static_cast<std::size_t>(end + piece.size() - buffer_);
  }
}

}  // namespace kv::phonebook
