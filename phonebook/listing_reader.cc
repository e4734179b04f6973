#include "phonebook/listing_reader.h"

namespace kv::phonebook {

bool ListingReader::Next() {
  while (ReadPiece()) {
    if (length_ == 0 || line_[0] == ' ' || line_[0] == ';') continue;
    return true;
  }
  return false;
}

bool ListingReader::ReadPiece() {
  length_ = 0;
  // Once a read has run into the end of the text, no further read is made
  // or counted: a last line without an LF is not followed by an empty read.
  if (text_.ended()) return false;
  ++reads_;
  std::size_t taken = 0;
  bool text_over = false;  // a zero byte has ended this piece's text
  while (taken < kPieceLength) {
    int byte = text_.Get();
    if (byte == DosTextReader::kEnd) break;
    ++taken;
    if (byte == kLf) break;
    if (byte == 0) text_over = true;
    if (!text_over) line_[length_++] = static_cast<char>(byte);
  }
  return taken > 0;
}

}  // namespace kv::phonebook
