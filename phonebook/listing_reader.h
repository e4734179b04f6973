// The phone book listing as compiling reads it back.
//
// The listing is DOS text (see dos_text.h: every CR is dropped wherever it
// stands, 0x1A ends the text) made of lines that end at LF. A line is read
// in pieces of at most 254 bytes, its LF included; a longer line gives
// several pieces, each taken as a line of its own. Every piece read, and the
// final read that finds the text already exhausted, counts as one line for
// the line numbers of error messages. A zero byte ends the text of its
// piece: the bytes after it, up to the LF or the end of the piece, are read
// and ignored. A last line without an LF is read whole.
//
// Only significant lines are yielded: empty lines, comments (';') and lines
// that begin with a space are skipped.
#ifndef KV_PHONEBOOK_LISTING_READER_H_
#define KV_PHONEBOOK_LISTING_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/io/byte_scan.h"
#include "common/io/dos_text.h"

namespace kv::phonebook {

class ListingReader {
 public:
  // The most bytes one read takes, the LF included.
  static constexpr std::size_t kPieceLength = 254;

  explicit ListingReader(ByteReader& in) : text_(in) {}
  ListingReader(const ListingReader&) = delete;
  ListingReader& operator=(const ListingReader&) = delete;

  // Moves to the next significant line. Returns false when the text has
  // ended; line() is then empty. A failed read of the input ends the text
  // like its end does (the ByteReader keeps the error).
  bool Next() {
    while (ReadPiece()) {
      if (line_.empty() || line_[0] == ' ' || line_[0] == ';') continue;
      return true;
    }
    return false;
  }

  // The current line without its LF (at most kPieceLength bytes, never
  // empty while Next() returns true). It stays valid until the next call of
  // Next() only: it may lie in the input's buffer. Its bytes may be read up
  // to kScanBlock past its end, wherever it lies.
  std::string_view line() const { return line_; }
  // The reads made so far, the one that found the end included.
  std::uint64_t line_number() const { return reads_; }

 private:
  // Reads one piece and points line_ at it: in place when it is a plain
  // line (see DosTextReader::TakePlainLine), else copied into piece_. False
  // when nothing at all could be read.
  bool ReadPiece();

  // Room after a piece for a whole scan block.
  static constexpr std::size_t kPieceRoom = kPieceLength + kScanBlock;
  static_assert(kScanBlock <= ByteReader::kReadSlack, "a line in the input's buffer has the room");

  DosTextReader text_;
  std::string_view line_;  // in the input's buffer, or in piece_
  char piece_[kPieceRoom] = {};
  std::uint64_t reads_ = 0;
};

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_READER_H_
