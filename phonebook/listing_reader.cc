#include "phonebook/listing_reader.h"

#include <algorithm>

namespace kv::phonebook {
namespace {

// What a later piece of a long line, read as a line of its own, did (it
// did not stop compiling): said by its first byte.
std::string PieceOutcome(char tag) {
  switch (tag) {
    case 0:
      return "is dropped";
    case 'D':
      return "was read as a line of its own, which opened a directory";
    case 'N':
      return "was read as a line of its own, which opened an entry";
    case '1':
      return "was read as a line of its own, which set field 1";
    case '2':
      return "was read as a line of its own, which set field 2";
    case 'T':
      return "was read as a line of its own, which set the T field";
    default:
      return "was read as a line of its own";
  }
}

}  // namespace

bool ListingReader::ReadPiece() {
  if (in_long_line_) {
    line_ = {};
    // The rest of a long line is copied; once it has all been read, it is
    // noted before the next line, which may be read in place.
    if (line_open_) {
      ++reads_;
      return ReadCopied();
    }
    EndLongLine();
    if (text_.TakePlainLine(line_, kPieceLength)) {
      ++reads_;
      return true;
    }
  }
  // The line is not plain: it is copied, CR bytes dropped.
  line_ = {};
  // Once a read has run into the end of the text, no further read is made
  // or counted: a last line without an LF is not followed by an empty read.
  if (text_.ended()) return false;
  ++reads_;
  return ReadCopied();
}

bool ListingReader::ReadCopied() {
  std::size_t first_zero = 0;
  const std::size_t taken = text_.GetLine(piece_, kPieceLength, first_zero);
  const bool ends_line = taken > 0 && piece_[taken - 1] == kLf;
  std::size_t length = ends_line ? taken - 1 : taken;
  // A zero byte ends the piece's text; the bytes after it were read all the same.
  line_ = {piece_, std::min(length, first_zero)};
  if (!ends_line) ++unended_;
  if (taken == 0) {
    if (in_long_line_) EndLongLine();
    return false;
  }
  if (in_long_line_ || (!ends_line && !text_.ended())) NotePiece(length, ends_line);
  return true;
}

void ListingReader::NotePiece(std::size_t length, bool ends_line) {
  if (in_long_line_) {
    ++continuations_;
    column_ = 1 + long_length_;
    SettlePiece();
  } else {
    in_long_line_ = true;
    long_line_ = editor_line();
    long_length_ = 0;
    pieces_ = 0;
    noted_.clear();
    unnoted_ = 0;
    passed_over_ = false;
    column_ = 1;
  }
  const bool skipped = line_.empty() || line_[0] == ' ' || line_[0] == ';';
  before_ = std::move(last_);
  last_ = {column_, line_.size(), skipped ? '\0' : line_[0], {}};
  ++pieces_;
  long_length_ += length;
  line_open_ = !ends_line && !text_.ended();
}

void ListingReader::SettlePiece() {
  // The first piece is the line as it begins; after an error, the pieces
  // were passed over.
  if (notes_ == nullptr || pieces_ < 2 || passed_over_) return;
  const bool failed = !last_.failure.empty();
  // A value in a piece is cut where the piece ends, unless nothing but the
  // LF came after it.
  const bool cut = before_.tag != 0 && last_.length > 0;
  if (!failed && !cut && last_.tag == 0) return;  // nothing changed
  passed_over_ = failed;
  if (!failed && noted_.size() >= kNotedPieces) {
    ++unnoted_;
    return;
  }
  const std::size_t value = before_.length > 3 ? before_.length - 3 : 0;
  noted_.push_back({last_, cut ? value : kNotCut});
}

void ListingReader::FailPiece(std::string_view reason, bool goes_on) {
  last_.failure = reason;
  if (!goes_on || !line_open_) EndLongLine();
}

void ListingReader::EndLongLine() {
  in_long_line_ = false;
  column_ = 1;
  if (notes_ == nullptr || pieces_ < 2) return;
  SettlePiece();
  const std::string length = (line_open_ ? "at least " : "") + std::to_string(long_length_);
  for (const NotedPiece& noted : noted_) {
    const Piece& piece = noted.piece;
    const bool failed = !piece.failure.empty();
    const NoteKind kind = failed ? NoteKind::kError : NoteKind::kLongLine;
    if (!notes_->Wants(kind)) continue;
    std::string text = "line too long (" + length + " characters; lines are read in pieces of " +
                       std::to_string(kPieceLength) + "): ";
    if (noted.cut_value != kNotCut) {
      text += "the value is cut at " + std::to_string(noted.cut_value) + " characters, and ";
    }
    text += "the rest from column " + std::to_string(piece.column) + " ";
    text +=
        failed ? "was read as a line of its own, which " + piece.failure : PieceOutcome(piece.tag);
    notes_->Add(kind, long_line_, piece.column, std::move(text));
  }
  notes_->Omit(NoteKind::kLongLine, unnoted_);
  noted_.clear();
  pieces_ = 0;
  line_open_ = false;
}

bool BeginsLikeListing(std::string_view start) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    start.remove_prefix(kByteOrderMark.size());
  }
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  start.remove_prefix(first);
  return start[0] == ';' || start.substr(0, 2) == "D:";
}

bool BeginsLikePhonebook(std::string_view start) { return start.substr(0, 2) == "\xD3\x14"; }

}  // namespace kv::phonebook
