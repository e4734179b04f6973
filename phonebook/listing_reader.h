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
// that begin with a space are skipped. Of the comments, those that mark a
// password-protected directory (kProtectedMark) are counted.
//
// Given a ListingNotes, the reader notes each later piece of a line read in
// pieces that changed something: a value cut at the end of the first piece,
// a piece read as a line of its own. It notes a line once all its pieces
// are read (or once the compiler stops at one of them, FailPiece()): the
// notes give the line's length. Of a line however long, it keeps what the
// notes of at most kNotedPieces pieces need; the later pieces' notes are
// counted as omitted. The common line, read in place, costs one test of a
// flag more.
#ifndef KV_PHONEBOOK_LISTING_READER_H_
#define KV_PHONEBOOK_LISTING_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/io/byte_scan.h"
#include "common/io/dos_text.h"
#include "phonebook/listing_notes.h"

namespace kv::phonebook {

// The comment line that decompiling writes after the lines of a
// password-protected directory, in place of its entries.
inline constexpr std::string_view kProtectedMark = "; [Password protected area - skipped]";

class ListingReader {
 public:
  // The most bytes one read takes, the LF included.
  static constexpr std::size_t kPieceLength = 254;
  // The pieces of one line whose notes are kept until the line ends.
  static constexpr std::size_t kNotedPieces = 256;

  explicit ListingReader(ByteReader& in) : text_(in) {}
  ListingReader(const ListingReader&) = delete;
  ListingReader& operator=(const ListingReader&) = delete;

  // Moves to the next significant line. Returns false when the text has
  // ended; line() is then empty. A failed read of the input ends the text
  // like its end does (the ByteReader keeps the error).
  bool Next() {
    while (true) {
      // Most lines are read in place; the rest of a long line, and the
      // lines that are not plain, take ReadPiece().
      if (!in_long_line_ && text_.TakePlainLine(line_, kPieceLength)) {
        ++reads_;
      } else if (!ReadPiece()) {
        return false;
      }
      if (line_.empty() || line_[0] == ' ') continue;
      if (line_[0] == ';') {
        if (line_ == kProtectedMark) ++protected_marks_;
        continue;
      }
      return true;
    }
  }

  // The current line without its LF (at most kPieceLength bytes, never
  // empty while Next() returns true). It stays valid until the next call of
  // Next() only: it may lie in the input's buffer. Its bytes may be read up
  // to kScanBlock past its end, wherever it lies.
  std::string_view line() const { return line_; }
  // The reads made so far, the one that found the end included.
  std::uint64_t line_number() const { return reads_; }
  // The marks of a protected directory skipped so far.
  std::uint64_t protected_marks() const { return protected_marks_; }

  // Where the current line stands for an editor, which ends lines at LF
  // only: its line, and the column of its first byte (1, or past the
  // pieces before it for a later piece of a long line). At the end of the
  // text, the line after the last LF.
  std::uint64_t editor_line() const { return reads_ - continuations_; }
  std::uint64_t column() const { return column_; }
  // Whether an LF was read, and whether a CR byte was dropped outside a
  // CR LF read in place: a listing saved with lines that end in CR alone
  // has CRs and no LF.
  bool saw_lf() const { return reads_ > unended_; }
  bool dropped_cr() const { return text_.crs_dropped() != 0; }

  // Called before the bytes of the lines read so far may move or be
  // overwritten: until then every line yielded stays where it lies (with
  // the room after it that line() promises), also past the next Next().
  void set_before_move(std::function<void()> before_move) {
    text_.set_before_move(std::move(before_move));
  }
  // Where the notes on long lines go; none (the default): no notes.
  void set_notes(ListingNotes* notes) { notes_ = notes; }
  // The current line, a later piece of a long line, is an error: the long
  // line's note for this piece says "the rest from column C was read as a
  // line of its own, which " + `reason`. Unless compiling `goes_on` (then
  // once the line has been read), the long line is noted at once.
  void FailPiece(std::string_view reason, bool goes_on);

 private:
  // Reads one piece, when Next() could not take a plain line where it lies,
  // and points line_ at it: in place when it is a plain line after a long
  // one (see DosTextReader::TakePlainLine), else copied into piece_. False
  // when nothing at all could be read.
  bool ReadPiece();
  // The rest of ReadPiece() for a piece that is not a plain line, or that
  // goes on with a long line: copies it into piece_.
  bool ReadCopied();
  // A piece of `length` bytes (its LF left out) of a line read in pieces;
  // `ends_line`: it ended with LF.
  void NotePiece(std::size_t length, bool ends_line);
  // The last piece read will not change: keeps what its note needs, if it
  // makes one.
  void SettlePiece();
  // The long line has been read, or stopped compiling: notes it.
  void EndLongLine();

  // A piece of a long line: where it starts, its length and first byte
  // (0 when it is empty or skipped).
  struct Piece {
    std::uint64_t column = 0;
    std::size_t length = 0;
    char tag = 0;
    std::string failure;  // why it is an error, if it is
  };
  // A piece that makes a note: the piece, and the length of the value the
  // piece before it held, cut where this one begins (kNotCut: none).
  struct NotedPiece {
    Piece piece;
    std::size_t cut_value;
  };
  static constexpr std::size_t kNotCut = static_cast<std::size_t>(-1);

  // Room after a piece for a whole scan block.
  static constexpr std::size_t kPieceRoom = kPieceLength + kScanBlock;
  static_assert(kScanBlock <= ByteReader::kReadSlack, "a line in the input's buffer has the room");

  DosTextReader text_;
  std::string_view line_;  // in the input's buffer, or in piece_
  char piece_[kPieceRoom] = {};
  std::uint64_t reads_ = 0;
  std::uint64_t continuations_ = 0;  // pieces that went on with a line
  std::uint64_t unended_ = 0;        // reads that ended without an LF
  std::uint64_t column_ = 1;
  std::uint64_t protected_marks_ = 0;

  // The line read in pieces, from its first piece until it is noted.
  bool in_long_line_ = false;
  bool line_open_ = false;  // the last piece read did not end its line
  std::uint64_t long_line_ = 0;
  std::uint64_t long_length_ = 0;
  std::uint64_t pieces_ = 0;  // read so far
  Piece before_, last_;       // the last two pieces read
  std::vector<NotedPiece> noted_;
  std::uint64_t unnoted_ = 0;  // pieces past kNotedPieces that make a note
  bool passed_over_ = false;   // a piece was an error: the rest make no note
  ListingNotes* notes_ = nullptr;
};

// Whether `start`, the first bytes of a file, begin as a listing does: its
// first line that is not blank (after a UTF-8 byte-order mark) is a comment
// (';') or a directory line ("D:"). A phone book never does: it begins with
// the bytes D3 14 of its collection type.
bool BeginsLikeListing(std::string_view start);

// Whether `start`, the first bytes of a file, begin as a phone book does:
// with the type word of its collection header, 5331 (bytes D3 14). No
// listing does: its first line would be an error.
bool BeginsLikePhonebook(std::string_view start);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_READER_H_
