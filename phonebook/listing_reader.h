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

  explicit ListingReader(ByteReader& in) : in_(in), text_(in) {}
  ListingReader(const ListingReader&) = delete;
  ListingReader& operator=(const ListingReader&) = delete;

  // Moves to the next significant line. Returns false when the text has
  // ended; line() is then empty. A failed read of the input ends the text
  // like its end does (the ByteReader keeps the error).
  bool Next() {
    // Inline, so that the common short line costs no call: the careful
    // road is out of line.
    while (TakeShortLine() || ReadPiece()) {
      if (line_.empty() || line_[0] == ' ' || line_[0] == ';') continue;
      return true;
    }
    return false;
  }

  // The current line without its LF (at most kPieceLength bytes, never
  // empty while Next() returns true). It stays valid until the next call of
  // Next() only: it may lie in the input's buffer.
  std::string_view line() const { return line_; }
  // How many bytes from line().data() on may be read (at least the line's
  // size): the rest of the buffer the line lies in.
  std::size_t readable() const { return readable_; }
  // The reads made so far, the one that found the end included.
  std::uint64_t line_number() const { return reads_; }

 private:
  // Reads one piece and points line_ at it. False when nothing at all
  // could be read.
  bool ReadPiece();
  // The common case, read where it lies: a short line of plain bytes that
  // ends at an LF or a CR LF within the block of the input scanned last or
  // the one that begins with it. False, with nothing read, for any other
  // line: ReadPiece() takes those.
  bool TakeShortLine() {
    if (text_.ended()) return false;
    const std::uint8_t* bytes = nullptr;
    const std::size_t available = in_.Buffered(bytes);
    if (available == 0) return false;  // the end of the input, or a read that failed
    // The input only moves forward: never before the block scanned last.
    const std::uint64_t skipped = in_.position() - mask_from_;
    std::uint64_t ahead = skipped < kScanBlock ? mask_ >> skipped : 0;
    if (ahead == 0) {
      if (available < kScanBlock) return false;
      mask_ = Stops(ByteBlock(bytes));
      mask_from_ = in_.position();
      ahead = mask_;
      if (ahead == 0) return false;
    }
    const std::size_t run = LowestBit(ahead);
    // A short read (a pipe) may hold less than the block scanned last.
    if (run >= available) return false;
    std::size_t end = run;
    if (bytes[end] == kCr) ++end;
    // A lone CR, a zero byte or the end of the text needs the careful road.
    if (end >= available || bytes[end] != kLf) return false;
    ++reads_;
    line_ = {reinterpret_cast<const char*>(bytes), run};
    readable_ = available;
    in_.Skip(end + 1);
    return true;
  }
  // The bits of the bytes that end or break up a plain line in `block`.
  static std::uint64_t Stops(const ByteBlock& block) {
    return block.EqualAny(kCr, kLf, kEndOfText, '\0');
  }

  // Room after a piece for a whole scan block, so that copies of short
  // values from it may be of a fixed size.
  static constexpr std::size_t kPieceRoom = kPieceLength + kScanBlock;

  ByteReader& in_;
  DosTextReader text_;
  // The stop bytes of the kScanBlock input bytes from input position
  // mask_from_ on (bit i for the byte at mask_from_ + i), found once for
  // all the short lines in them. No bits at first: the first line scans.
  std::uint64_t mask_ = 0;
  std::uint64_t mask_from_ = 0;
  std::string_view line_;  // in the input's buffer, or in piece_
  std::size_t readable_ = 0;
  char piece_[kPieceRoom] = {};  // a line that needed more than a look
  std::uint64_t reads_ = 0;
};

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_READER_H_
