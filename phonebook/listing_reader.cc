#include "phonebook/listing_reader.h"

#include <algorithm>

namespace kv::phonebook {

bool ListingReader::ReadPiece() {
  line_ = {};
  // Once a read has run into the end of the text, no further read is made
  // or counted: a last line without an LF is not followed by an empty read.
  if (text_.ended()) return false;
  ++reads_;
  // Most lines are read in place; the others are copied, CR bytes dropped.
  if (text_.TakePlainLine(line_, kPieceLength)) return true;
  std::size_t first_zero = 0;
  const std::size_t taken = text_.GetLine(piece_, kPieceLength, first_zero);
  std::size_t length = taken > 0 && piece_[taken - 1] == kLf ? taken - 1 : taken;
  // A zero byte ends the piece's text; the bytes after it were read all the same.
  line_ = {piece_, std::min(length, first_zero)};
  return taken > 0;
}

}  // namespace kv::phonebook
