/*
 * Collects notes on a listing: either kept for Lines(), or streamed to a writer one line at a
 * time. Add() first releases the notes queued by AddAhead() for earlier lines. AddInOrder() then
 * either keeps the note or, with a writer, holds the current line's notes and writes them sorted
 * once a note of a later line arrives. counts_ and omitted_ feed warnings() and the closing "N
 * more" lines. With a writer, Flush() must be called after the last note to release the queue and
 * the held line.
 */
#include "phonebook/listing_notes.h"

#include <algorithm>
#include <utility>

#include "common/io/hex.h"

namespace kv::phonebook {
namespace {

// The closing line's words for the notes of a kind left out.
std::string_view OmittedText(NoteKind kind) {
  // Wants() always lets errors through, so kError has no words of its own and takes the generic
  // "more".
  switch (kind) {
    case NoteKind::kError:
      break;
    case NoteKind::kLongLine:
      return "more parts of lines too long";
    case NoteKind::kTagSeparator:
      return "more tagged lines without \": \"";
    case NoteKind::kBlanks:
      return "more values with spaces or tabs at an end";
    case NoteKind::kCrWithoutLf:
      return "more notes of lines that end with CR alone";
    case NoteKind::kLooksUtf8:
      return "more notes of UTF-8";
    case NoteKind::kUtf8Line:
      return "more lines that hold UTF-8";
    case NoteKind::kProtected:
      return "more password-protected directories";
    case NoteKind::kValue:
      return "more texts that a listing does not keep intact";
    case NoteKind::kCharacter:
      return "more texts that the character set cannot hold";
  }
  return "more";
}

}  // namespace

void ListingNotes::Add(NoteKind kind, std::uint64_t line, std::uint64_t column, std::string text) {
  if (line != 0) ReleaseAhead(line);
  AddInOrder(kind, line, column, std::move(text));
}

void ListingNotes::AddAhead(NoteKind kind, std::uint64_t line, std::string text) {
  if (!write_) return AddInOrder(kind, line, 0, std::move(text));  // sorted when read
  ahead_.push_back({kind, line, 0, std::move(text)});
}

void ListingNotes::ReleaseAhead(std::uint64_t before) {
  while (!ahead_.empty() && ahead_.front().line < before) {
    ListingNote note = std::move(ahead_.front());
    ahead_.pop_front();
    AddInOrder(note.kind, note.line, note.column, std::move(note.text));
  }
}

void ListingNotes::AddInOrder(NoteKind kind, std::uint64_t line, std::uint64_t column,
                              std::string text) {
  const bool error = kind == NoteKind::kError;
  if (write_) {
    // A warning about no line comes before every line's notes, and after
    // none of its own kind: it goes out at once.
    if (line == 0 && !error) {
      // Goes out unheld and is never capped by kHeldPerLine.
      ++counts_[Index(kind)];
      write_({kind, line, column, std::move(text)});
      return;
    }
    // A note of an earlier line, such as one just released from the queue, joins the held set and
    // goes out sorted with it.
    if (line > held_line_) {
      WriteHeld();
      held_line_ = line;
    }
    // The cap counts every held note, errors included, but errors are still always kept. Warnings
    // past it go to omitted_, not to counts_.
    if (!error && notes_.size() >= kHeldPerLine) {
      ++omitted_[Index(kind)];
      return;
    }
  }
  ++counts_[Index(kind)];
  notes_.push_back({kind, line, column, std::move(text)});
}

void ListingNotes::Flush() {
  // UINT64_MAX releases every queued note.
  ReleaseAhead(UINT64_MAX);
  if (write_) WriteHeld();
}

void ListingNotes::WriteHeld() {
  for (const ListingNote& note : Sorted()) write_(note);
  notes_.clear();
}

std::uint64_t ListingNotes::warnings() const {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < kNoteKinds; ++i) {
    if (static_cast<NoteKind>(i) != NoteKind::kError) count += counts_[i] + omitted_[i];
  }
  return count;
}

void ListingNotes::DropFrom(std::uint64_t from) {
  while (!ahead_.empty() && ahead_.back().line >= from) ahead_.pop_back();
  std::vector<ListingNote> kept;
  for (ListingNote& note : notes_) {
    if (note.line >= from) {
      --counts_[Index(note.kind)];
    } else {
      kept.push_back(std::move(note));
    }
  }
  notes_ = std::move(kept);
}

std::vector<ListingNote> ListingNotes::Sorted() const {
  std::vector<ListingNote> sorted = notes_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const ListingNote& a, const ListingNote& b) {
    const bool a_error = a.kind == NoteKind::kError;
    const bool b_error = b.kind == NoteKind::kError;
    // Orders by line, then warnings before an error of the same line, then by column; the stable
    // sort keeps arrival order for ties.
    if (a.line != b.line) return a.line < b.line;
    if (a_error != b_error) return b_error;
    return a.column < b.column;
  });
  return sorted;
}

std::string ListingNotes::NoteLine(std::string_view file, const ListingNote& note) {
  std::string line(file);
  if (note.line != 0) line += ":" + std::to_string(note.line);
  if (note.column != 0) line += ":" + std::to_string(note.column);
  line += note.kind == NoteKind::kError ? ": error: " : ": warning: ";
  return line + note.text;
}

std::vector<std::string> ListingNotes::Lines(std::string_view file) const {
  std::vector<std::string> lines;
  for (const ListingNote& note : Sorted()) lines.push_back(NoteLine(file, note));
  for (std::string& line : OmittedLines(file)) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> ListingNotes::OmittedLines(std::string_view file) const {
  std::vector<std::string> lines;
  const std::string where(file);
  for (std::size_t i = 0; i < kNoteKinds; ++i) {
    // One line for each kind with omissions, in enum order.
    if (omitted_[i] == 0) continue;
    lines.push_back(where + ": warning: " + std::to_string(omitted_[i]) + " " +
                    std::string(OmittedText(static_cast<NoteKind>(i))));
  }
  return lines;
}

std::string TagText(char tag) {
  const auto byte = static_cast<unsigned char>(tag);
  // Bytes 0x21 to 0x7E are quoted. Space, control bytes and bytes above 0x7E are shown in hex.
  if (byte > 0x20 && byte < 0x7F) return std::string("'") + tag + "'";
  return "byte " + HexByte(byte);
}

}  // namespace kv::phonebook
