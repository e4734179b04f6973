// What compiling a listing changes without a word of the format's own: the
// notes an editor can jump to, for standard error.
//
//   book.lst:2:255: warning: line too long (263 characters; ...)
//
// A note names the line as an editor counts lines (lines end at LF, however
// long they are) and, where it helps, the column (1 for the line's first
// byte). Of each kind only the first kShownPerKind are kept; the rest are
// counted, for one closing line. Errors are always kept.
//
// Given a writer, the notes are not kept but written as they are found:
// those of a line once a note of a later line comes (Flush() writes the
// last), so that each line's notes still go out in their order. Memory
// stays the same however many notes a listing makes: a line holds at most
// kHeldPerLine warnings, and the rest of them are counted.
#ifndef KV_PHONEBOOK_LISTING_NOTES_H_
#define KV_PHONEBOOK_LISTING_NOTES_H_

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::phonebook {

enum class NoteKind {
  kError,         // the line that stopped compiling
  kLongLine,      // a line longer than a piece: a value cut, the rest read on its own
  kTagSeparator,  // a tagged line whose second and third bytes are not ": "
  kBlanks,        // spaces or tabs at the start or the end of a value
  kCrWithoutLf,   // CR bytes but no LF: lines that end with CR alone
  kLooksUtf8,     // a listing read as code-page bytes looks like UTF-8
  kUtf8Line,      // a line of such a listing holds UTF-8 (only when watched for)
  // Checking a phone book (line 0: the note names its place in words):
  kProtected,  // a password-protected directory, whose entries a listing leaves out
  kValue,      // a text that does not come back intact through a listing
  kCharacter,  // a text the listing's character set cannot hold
};
inline constexpr std::size_t kNoteKinds = 10;

struct ListingNote {
  NoteKind kind = NoteKind::kError;
  std::uint64_t line = 0;
  std::uint64_t column = 0;  // 0: the note is about the whole line
  std::string text;
};

class ListingNotes {
 public:
  static constexpr std::uint64_t kShownPerKind = 5;
  static constexpr std::uint64_t kAll = UINT64_MAX;

  // Keeps `shown_per_kind` notes of each kind (kAll: every note).
  // The warnings of one line held for a writer: more than a listing line of
  // ordinary length can make.
  static constexpr std::size_t kHeldPerLine = 1024;
  using Writer = std::function<void(const ListingNote&)>;

  // Keeps `shown_per_kind` notes of each kind (kAll: every note).
  explicit ListingNotes(std::uint64_t shown_per_kind = kShownPerKind)
      : shown_per_kind_(shown_per_kind) {}
  // Wants every note, and hands each to `write` in order (see above).
  explicit ListingNotes(Writer write) : shown_per_kind_(kAll), write_(std::move(write)) {}

  // Whether a note of `kind` is to be written now; if not, it is counted
  // among the omitted. Call before building a note's text.
  bool Wants(NoteKind kind) {
    if (kind == NoteKind::kError || counts_[Index(kind)] < shown_per_kind_) return true;
    ++omitted_[Index(kind)];
    return false;
  }
  // Lines that hold UTF-8 are noted (kUtf8Line) only once this is asked
  // for: in a listing read as code-page bytes, which a line typed in UTF-8
  // spoils; a listing converted from UTF-8 holds such bytes by right.
  void WatchUtf8Lines() { utf8_lines_ = true; }
  bool watches_utf8_lines() const { return utf8_lines_; }
  // The errors and the warnings noted, those omitted counted.
  std::uint64_t errors() const { return counts_[Index(NoteKind::kError)]; }
  std::uint64_t warnings() const;
  // Keeps a note that Wants() asked for (or holds it for the writer).
  void Add(NoteKind kind, std::uint64_t line, std::uint64_t column, std::string text);
  // A note for a line that the compile has not reached yet (a character
  // that will not convert, found as a block is converted ahead of the
  // lines), in the order of their lines: for the writer it waits, and goes
  // out in its place once a note of a later line comes, or at Flush().
  void AddAhead(NoteKind kind, std::uint64_t line, std::string text);
  // Counts `count` notes of `kind` as omitted, unwritten.
  void Omit(NoteKind kind, std::uint64_t count) { omitted_[Index(kind)] += count; }
  // Writes the notes held for the writer.
  void Flush();

  // Forgets every note from line `from` on, errors and warnings: a text
  // that ended on a failed read or on text that could not be converted, in
  // line `from`, was not the whole listing, and what was made of its last
  // line says nothing of the listing. Notes already written stay written.
  void DropFrom(std::uint64_t from);

  bool empty() const { return notes_.empty(); }
  // The notes kept (or held), in the order of their lines (an error after the
  // warnings of its own line).
  std::vector<ListingNote> Sorted() const;
  std::uint64_t omitted(NoteKind kind) const { return omitted_[Index(kind)]; }

  // The lines for standard error, each without "program: " and line end:
  // "FILE:LINE:COLUMN: warning: TEXT" ("error:" for errors; "FILE: warning:
  // TEXT" for a note of line 0, which is about no line), then one
  // "FILE: warning: N more ..." for each kind with notes omitted.
  std::vector<std::string> Lines(std::string_view file) const;
  // The "FILE: warning: N more ..." lines alone.
  std::vector<std::string> OmittedLines(std::string_view file) const;
  // One note's line, as Lines() has it.
  static std::string NoteLine(std::string_view file, const ListingNote& note);

 private:
  static std::size_t Index(NoteKind kind) { return static_cast<std::size_t>(kind); }

  // Writes the held notes, in order, and forgets them.
  void WriteHeld();
  // Add() without the notes ahead; and those of the lines before `before`.
  void AddInOrder(NoteKind kind, std::uint64_t line, std::uint64_t column, std::string text);
  void ReleaseAhead(std::uint64_t before);

  std::uint64_t shown_per_kind_;
  bool utf8_lines_ = false;
  std::deque<ListingNote> ahead_;  // see AddAhead()
  Writer write_;                   // none: the notes are kept
  std::uint64_t held_line_ = 0;    // for a writer: the line whose notes are held
  std::vector<ListingNote> notes_;
  std::array<std::uint64_t, kNoteKinds> counts_ = {};
  std::array<std::uint64_t, kNoteKinds> omitted_ = {};
};

// "'N'" for a printable ASCII byte, else "byte 0xNN": a tag as a message
// shows it.
std::string TagText(char tag);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_NOTES_H_
