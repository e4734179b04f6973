#include "phonebook/listing_writer.h"

#include <cstring>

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
  Room(3);
  buffer_[used_++] = tag;
  buffer_[used_++] = ':';
  buffer_[used_++] = ' ';
  Append(value);
  EndLine();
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
