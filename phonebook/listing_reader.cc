#include "phonebook/listing_reader.h"

#include <algorithm>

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
  std::size_t first_zero = 0;
  const std::size_t taken = text_.GetLine(line_, kPieceLength, first_zero);
  length_ = taken > 0 && line_[taken - 1] == kLf ? taken - 1 : taken;
  // A zero byte ends the piece's text; the bytes after it were read all the same.
  length_ = std::min(length_, first_zero);
  return taken > 0;
}

}  // namespace kv::phonebook
