#include "phonebook/compile.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <memory>

#include "common/charset/charset_stream.h"
#include "common/io/byte_scan.h"
#include "common/io/dos_text.h"
#include "phonebook/listing_reader.h"
#include "phonebook/phonebook_format.h"

namespace kv::phonebook {
namespace {

constexpr std::uint8_t kPlaceholder[kCollectionHeaderSize] = {};

// The longest value a line holds fits a short string.
constexpr std::size_t kMaxValueLength = ListingReader::kPieceLength - 3;
static_assert(kMaxValueLength <= kMaxTextLength, "every value fits a record's length byte");

// The value of a tagged line: everything from its fourth byte on.
std::string_view ValueOf(std::string_view line) {
  return line.size() > 3 ? line.substr(3) : std::string_view();
}

// The bytes a value should not begin or end with: space and tab.
constexpr std::array<std::uint8_t, 256> kBlanks = [] {
  std::array<std::uint8_t, 256> blanks = {};
  blanks[' '] = blanks['\t'] = 1;
  return blanks;
}();

// The position of the first byte of `line` outside ASCII, or its size. The
// line's bytes may be read a scan block past its end (ListingReader::line()).
std::size_t FirstHighByte(std::string_view line) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  for (std::size_t at = 0; at < line.size(); at += ByteLane::kLane) {
    const std::uint32_t high = ByteLane(bytes + at).High();
    if (high != 0) return std::min(line.size(), at + LowestBit(high));
  }
  return line.size();
}

// Whether `text`, which begins with a byte outside ASCII, begins with a
// whole UTF-8 sequence of two bytes or more, as far as its lead byte and the
// count of continuation bytes after it tell: not one more, nor one fewer. A
// line in UTF-8 begins its first character outside ASCII so; a line of
// code-page letters seldom does.
bool BeginsSequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0xC2 || lead > 0xF4) return false;
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (text.size() < length) return false;
  const auto continues = [&](std::size_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  for (std::size_t at = 1; at < length; ++at) {
    if (!continues(at)) return false;
  }
  return text.size() == length || !continues(length);
}

// Whether a tagged line reads as it looks: "X: value" (or a part of "X: "),
// its value without a space or tab at either end. Asked of every field
// line: a few loads, without a branch on the bytes.
bool PlainTagged(std::string_view line) {
  if (line.size() > 3) {
    std::uint16_t separator = 0, expected = 0;
    std::memcpy(&separator, line.data() + 1, 2);
    std::memcpy(&expected, ": ", 2);
    const auto blank = [](char c) { return kBlanks[static_cast<unsigned char>(c)]; };
    return ((separator ^ expected) | blank(line[3]) | blank(line.back())) == 0;
  }
  return line.size() < 2 || (line[1] == ':' && (line.size() == 2 || line[2] == ' '));
}

// "a space or tab, which is kept", "3 spaces or tabs, which are kept".
std::string BlanksText(std::size_t count) {
  if (count == 1) return "a space or tab, which is kept";
  return std::to_string(count) + " spaces or tabs, which are kept";
}

// A field's value, where its line lies: in the reader's buffer, until the
// reader is about to move the bytes there (see
// ListingReader::set_before_move()); then Keep() copies it into the field's
// own room. Short values, most of them, are copied as a whole scan block,
// which costs less than a copy of their own length (a line's bytes may be
// read that far: see ListingReader::line()); the room after the text takes
// the rest, and lets the record copy them the same way.
class Field {
 public:
  Field() = default;
  Field(const Field&) = delete;  // its value may point at its own room
  Field& operator=(const Field&) = delete;
  // An empty value may have no bytes at all: it points at the field's room.
  void Set(std::string_view value) {
    data_ = value.empty() ? text_ : value.data();
    length_ = value.size();
  }
  void Clear() {
    data_ = text_;
    length_ = 0;
  }
  void Keep() {
    if (data_ == text_) return;
    std::memcpy(text_, data_, length_ <= kScanBlock ? kScanBlock : length_);
    data_ = text_;
  }
  std::string_view view() const { return {data_, length_}; }

 private:
  char text_[kMaxValueLength + kScanBlock] = {};
  const char* data_ = text_;
  std::size_t length_ = 0;
};

// The phone book on its way out, gathered in blocks of at least kFlushAt
// bytes: a record per write call would cost more than the record, and a
// block that large goes to the output file whole. Records are put together
// in the block itself. A header is patched where its bytes are, in the block
// or in the sink (the part that is there).
class BlockSink : public SeekableSink {
 public:
  using ByteSink::Write;
  static constexpr std::size_t kFlushAt = 256 * 1024;

  explicit BlockSink(SeekableSink& sink)
      : sink_(sink), buffer_(new std::uint8_t[kCapacity]) {}  // not zeroed: see ListingWriter
  ~BlockSink() override { Flush(); }
  BlockSink(const BlockSink&) = delete;
  BlockSink& operator=(const BlockSink&) = delete;

  void Write(const void* data, std::size_t count) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (count > kCapacity - used_) Flush();
    for (; count > kCapacity; bytes += kCapacity, count -= kCapacity) {  // never for a record
      std::memcpy(buffer_.get(), bytes, kCapacity);
      used_ = kCapacity;
      Flush();
    }
    if (count != 0) std::memcpy(buffer_.get() + used_, bytes, count);
    used_ += count;
    FlushIfFull();
  }
  std::uint64_t Position() const override { return flushed_ + used_; }
  void PatchAt(std::uint64_t offset, const void* data, std::size_t count) override {
    assert(offset <= Position() && count <= Position() - offset);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (offset < flushed_) {  // a collection that began in an earlier block
      const auto in_sink =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, flushed_ - offset));
      sink_.PatchAt(offset, bytes, in_sink);
      bytes += in_sink;
      offset += in_sink;
      count -= in_sink;
    }
    if (count != 0) std::memcpy(buffer_.get() + (offset - flushed_), bytes, count);
  }
  int error() const override { return sink_.error(); }

  // Room for an entry record and the padding of its copies, at the end of
  // the block; Done() takes what was put there.
  std::uint8_t* RecordRoom() {
    if (kCapacity - used_ < kRecordRoom) Flush();
    return buffer_.get() + used_;
  }
  void Done(const std::uint8_t* end) {
    used_ = static_cast<std::size_t>(end - buffer_.get());
    FlushIfFull();
  }

  void Flush() {
    if (used_ == 0) return;
    sink_.Write(buffer_.get(), used_);
    flushed_ += used_;
    used_ = 0;
  }

 private:
  static constexpr std::size_t kRecordRoom = kMaxEntryRecordSize + kScanBlock;
  static constexpr std::size_t kCapacity = kFlushAt + kRecordRoom;

  void FlushIfFull() {
    if (used_ >= kFlushAt) Flush();
  }

  SeekableSink& sink_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
};

// One pass over the listing. The states are: expecting a "D:" line,
// gathering a directory's fields, between entries, gathering an entry's
// fields. The fields live in fixed buffers reused for every record, so
// memory stays the same whatever the size of the listing.
class Compiler {
 public:
  Compiler(ByteReader& in, SeekableSink& out, ByteSink& console, const NameDisplay& names,
           const NameDisplay& note_names, ListingNotes* notes, bool past_errors,
           KeptDirectories* kept)
      : lines_(in),
        out_(out),
        console_(console),
        names_(names),
        note_names_(note_names),
        notes_(notes != nullptr ? *notes : own_notes_),
        past_errors_(past_errors),
        kept_(kept) {
    lines_.set_notes(&notes_);
    lines_.set_before_move([this] {
      for (Field* field : {&name_, &field1_, &field2_, &t_field_}) field->Keep();
    });
  }

  CompileResult Run() {
    out_.Write(kPlaceholder, kCollectionHeaderSize);  // the file's header, filled in last
    lines_.Next();
    while (true) {
      if (!Directory()) return Finish();
      if (!Entries()) return Finish();
      if (at_end()) break;
    }
    FinishCollection(0, directories_);
    result_.directories = directories_;
    return Finish();
  }

  // The line read last, as an editor counts lines.
  std::uint64_t editor_line() const { return lines_.editor_line(); }

 private:
  bool at_end() const { return lines_.line().empty(); }
  char tag() const { return lines_.line()[0]; }

  CompileResult Finish() {
    out_.Flush();
    if (!lines_.saw_lf() && lines_.dropped_cr() && notes_.Wants(NoteKind::kCrWithoutLf)) {
      notes_.Add(NoteKind::kCrWithoutLf, 1, 0,
                 "the lines end with CR alone, and CR bytes are dropped: the listing is read as "
                 "one line; save it with CR LF or LF line ends");
    }
    return result_;
  }

  // Notes an error (the result keeps the first). Returns whether to go on
  // past it.
  bool Fail(std::string_view problem) {
    if (result_.status == CompileResult::Status::kOk) {
      result_.status = CompileResult::Status::kBadListing;
      result_.problem = problem;
      result_.line = lines_.line_number();
    }
    const std::string reason = FailureReason(problem);
    if (lines_.column() != 1) {
      lines_.FailPiece(reason, past_errors_);  // a later piece of a long line
    } else if (at_end()) {
      notes_.Add(NoteKind::kError, lines_.editor_line(), 0,
                 "the listing holds no directory line (\"D: name\")");
    } else {
      notes_.Add(NoteKind::kError, lines_.editor_line(), 1, "the line " + reason);
    }
    return past_errors_;
  }

  // Notes an error at the current directory's "D:" line.
  bool FailAtDirectory(std::string_view problem) {
    if (result_.status == CompileResult::Status::kOk) {
      result_.status = CompileResult::Status::kBadListing;
      result_.problem = problem;
      result_.line = directory_line_;
    }
    notes_.Add(NoteKind::kError, directory_editor_line_, 1, "the line " + FailureReason(problem));
    return past_errors_;
  }

  bool AtDirectoryLine() const {
    const std::string_view line = lines_.line();
    return line.size() >= 2 && line[0] == 'D' && line[1] == ':';
  }

  // Why the current line stops compiling, in plain words, to follow "the
  // line ".
  std::string FailureReason(std::string_view problem) const {
    if (problem == kTooManyEntries) {
      return "opens one entry too many: a directory holds at most " +
             std::to_string(kMaxCollectionCount) + " entries, the Sub-Dir entry included";
    }
    if (problem == kProtectedRenamed) {
      return "names a directory marked password-protected, but no protected directory of this "
             "name is left in the phone book: one cannot be renamed here, since its entries are "
             "not shown; give it back its name, or delete its lines to delete it";
    }
    if (problem == kKeptEntry) {
      return "opens an entry in a password-protected directory, whose entries are kept as they "
             "are and cannot be edited here; delete the entry's lines";
    }
    if (problem == kTooManyDirectories) {
      return "opens one directory too many: a phone book holds at most " +
             std::to_string(kMaxCollectionCount) + " directories";
    }
    if (at_end()) return "";
    if (problem == kNeedDirectory) {
      return tag() == 'D' ? "begins with 'D' but not with \"D:\", which a directory line needs"
                          : "begins with " + TagText(tag()) +
                                ", but the listing must begin with a directory line (\"D: name\")";
    }
    if (tag() == 'T') {
      return "is a T line after a directory's lines: only an entry (\"N: name\") has a T field";
    }
    return "begins with " + TagText(tag()) +
           ", but after a record's lines only a directory (\"D:\") or an entry (\"N:\") may "
           "begin" +
           (tag() == 'd' || tag() == 'n' || tag() == 't' ? " (tags are upper case)" : "");
  }

  // The current line's value into `field`.
  void Take(Field& field) {
    const std::string_view line = lines_.line();
    field.Set(ValueOf(line));
    if (!PlainTagged(line)) NoteOddLine(line);
    if (watches_utf8_lines_) NoteUtf8Line(line);
  }

  // A line typed in UTF-8 into a listing read as code-page bytes: its
  // letters would come back as pairs of others.
  // Most lines are ASCII, or their first bytes outside ASCII do not make a
  // UTF-8 sequence: those are told apart a lane at a time and by a look at
  // that sequence before the whole line is looked at.
  void NoteUtf8Line(std::string_view line) {
    // Most values in a code page's letters begin with one that UTF-8 can
    // only have after another byte outside ASCII: not UTF-8.
    if (line.size() > 3 && (line[3] & 0xC0) == 0x80 && (line[2] & 0x80) == 0) return;
    const std::size_t first = FirstHighByte(line);
    if (first >= line.size()) return;
    if (!BeginsSequence(line.substr(first))) return;
    if (!LooksLikeUtf8(line, /*whole=*/true) || !notes_.Wants(NoteKind::kUtf8Line)) return;
    notes_.Add(NoteKind::kUtf8Line, lines_.editor_line(), lines_.column() + first,
               "the line holds UTF-8, which is read as code-page bytes: retype it in the phone "
               "book's code page, or, if the whole listing is UTF-8, compile it with "
               "--charset=UTF-8");
  }

  // A tagged line whose value is not what it seems: notes why.
  void NoteOddLine(std::string_view line) {
    const std::uint64_t number = lines_.editor_line();
    const std::uint64_t at = lines_.column();  // the column of the line's first byte
    const std::string_view value = ValueOf(line);
    if (line.substr(1, 2) != std::string_view(": ").substr(0, line.size() - 1) &&
        notes_.Wants(NoteKind::kTagSeparator)) {
      notes_.Add(NoteKind::kTagSeparator, number, at + 1,
                 "the tag " + TagText(line[0]) +
                     " is not followed by \": \"; the value is read from the fourth character "
                     "on all the same, and is \"" +
                     Shown(value) + "\"");
    }
    if (value.empty()) return;
    const std::size_t leading = value.find_first_not_of(" \t");
    const std::size_t kept = leading == std::string_view::npos ? 0 : leading;
    if (kept != 0 && notes_.Wants(NoteKind::kBlanks)) {
      notes_.Add(NoteKind::kBlanks, number, at + 3, "the value begins with " + BlanksText(kept));
    }
    const std::size_t last = value.find_last_not_of(" \t");
    const std::size_t trailing = last == std::string_view::npos ? 0 : value.size() - last - 1;
    if (trailing != 0 && notes_.Wants(NoteKind::kBlanks)) {
      notes_.Add(NoteKind::kBlanks, number, at + 3 + value.size() - trailing,
                 "the value ends with " + BlanksText(trailing));
    }
  }

  // A value as the notes show names.
  std::string Shown(std::string_view value) const {
    MemorySink sink;
    DosTextWriter text(sink);
    note_names_.Show(value, text);
    return sink.bytes();
  }

  // The current line opens a directory: gathers its fields, writes it and
  // its Sub-Dir entry, and leaves the first line after its fields current.
  // Going on past an error, the lines up to the next directory line are
  // passed over.
  bool Directory() {
    if (!AtDirectoryLine()) {
      if (!Fail(kNeedDirectory)) return false;
      while (lines_.Next() && !AtDirectoryLine()) continue;
      if (at_end()) return false;
    }
    if (++directories_ > kMaxCollectionCount && !Fail(kTooManyDirectories)) return false;
    directory_line_ = lines_.line_number();
    directory_editor_line_ = lines_.editor_line();
    const std::uint64_t marks = lines_.protected_marks();
    Take(name_);
    field1_.Clear();
    field2_.Clear();
    while (lines_.Next() && (tag() == '1' || tag() == '2')) Take(tag() == '1' ? field1_ : field2_);
    kept_now_ = kept_ != nullptr ? kept_->Take(name_.view()) : nullptr;
    if (kept_now_ != nullptr) {
      WriteKept(*kept_now_);
      return true;
    }
    if (kept_ != nullptr && lines_.protected_marks() > marks &&
        !FailAtDirectory(kProtectedRenamed)) {
      return false;
    }
    WriteDirectoryRecord(out_, name_.view(), field1_.view(), field2_.view());
    entries_header_ = out_.Position();
    out_.Write(kPlaceholder, kCollectionHeaderSize);
    console_.Write(">");
    names_.Show(name_.view(), console_);
    console_.Write(" ");
    entries_ = 1;
    WriteSubDirEntry(out_);
    return true;
  }

  // A kept directory in place of the current one's lines: its fields as
  // the listing has them, the rest as it stands.
  void WriteKept(const KeptDirectory& kept) {
    const auto field = [](const Field& listed, std::string_view old) {
      return ListedText(old) == listed.view() ? old : listed.view();
    };
    WriteDirectoryRecord(out_, kept.name, field(field1_, kept.field1), field(field2_, kept.field2),
                         kept.password);
    out_.Write(kept.entries.data(), kept.entries.size());
    console_.Write(">");
    names_.Show(name_.view(), console_);
    console_.Write(" ");
    entries_ = kept.count;
  }

  // Writes the entries that follow a directory's fields, up to the next
  // directory line or the end of the text, then finishes the collection.
  // Going on past an error, the lines up to the next entry or directory
  // line are passed over. A kept directory takes no entries.
  bool Entries() {
    while (true) {
      if (kept_now_ != nullptr && !at_end() && tag() == 'N') {
        if (!Fail(kKeptEntry)) return false;
        while (lines_.Next() && tag() != 'D') continue;
      }
      while (!at_end() && tag() == 'N') {
        if (++entries_ > kMaxCollectionCount && !Fail(kTooManyEntries)) return false;
        Entry();
      }
      if (at_end() || tag() == 'D') break;
      if (!Fail(kNeedDirectoryOrEntry)) return false;
      while (lines_.Next() && tag() != 'N' && tag() != 'D') continue;
    }
    if (kept_now_ == nullptr) FinishCollection(entries_header_, entries_);
    console_.Write("[" + std::to_string(entries_) + "]");
    console_.EndLine();
    return true;
  }

  void Entry() {
    Take(name_);
    t_field_.Clear();
    field1_.Clear();
    field2_.Clear();
    while (lines_.Next()) {
      Field* field = entry_fields_[static_cast<unsigned char>(tag())];
      if (field == nullptr) break;
      Take(*field);
    }
    // The fields' buffers have room for the padded copies.
    const EntryView entry = {t_field_.view(), name_.view(), field1_.view(), field2_.view()};
    out_.Done(EncodeEntryRecord(out_.RecordRoom(), entry, /*padded=*/true));
  }

  // Where the value of an entry's line with a tag goes, by the tag's byte;
  // none: the line ends the entry. A table, not a test of the tag: the
  // fields of an entry come in any order and number, which a branch on
  // the tag would guess wrong about once an entry or more.
  using EntryFields = std::array<Field*, 256>;
  EntryFields EntryFieldsByTag() {
    EntryFields fields = {};
    fields['1'] = &field1_;
    fields['2'] = &field2_;
    fields['T'] = &t_field_;
    return fields;
  }

  void FinishCollection(std::uint64_t header, int count) {
    std::uint8_t bytes[kCollectionHeaderSize];
    EncodeCollectionHeader(static_cast<std::int16_t>(count), bytes);
    out_.PatchAt(header, bytes, kCollectionHeaderSize);
    WriteFlagByte(out_);
  }

  ListingReader lines_;
  BlockSink out_;
  DosTextWriter console_;
  const NameDisplay& names_;
  const NameDisplay& note_names_;
  ListingNotes own_notes_;  // when the caller wants none
  ListingNotes& notes_;
  const bool watches_utf8_lines_ = notes_.watches_utf8_lines();  // asked for every value
  bool past_errors_;
  KeptDirectories* kept_;
  const KeptDirectory* kept_now_ = nullptr;  // the current directory, when it is kept
  std::uint64_t directory_line_ = 0;         // the current directory's "D:" line: its read
  std::uint64_t directory_editor_line_ = 0;  // and its line for an editor
  CompileResult result_;
  Field name_, field1_, field2_, t_field_;
  const EntryFields entry_fields_ = EntryFieldsByTag();
  int directories_ = 0;
  int entries_ = 0;
  std::uint64_t entries_header_ = 0;  // where the current entry collection's header goes
};

}  // namespace

CompileResult Compile(ByteReader& listing, SeekableSink& phonebook, ByteSink& console,
                      const NameDisplay& names, ListingNotes* notes, bool past_errors,
                      const NameDisplay* note_names, KeptDirectories* kept) {
  Compiler compiler(listing, phonebook, console, names, note_names != nullptr ? *note_names : names,
                    notes, past_errors, kept);
  CompileResult result = compiler.Run();
  // A failed read ends the text early; whatever was made of it is not the
  // listing, whether it compiled or not, and neither is the line it cut.
  if (listing.error() != 0) {
    result = CompileResult();
    if (notes != nullptr) notes->DropFrom(compiler.editor_line());
    result.status = CompileResult::Status::kReadFailed;
    result.error = listing.error();
  }
  return result;
}

std::string CompileErrorText(const CompileResult& result) {
  return "Error in line " + std::to_string(result.line) + ": " + std::string(result.problem);
}

}  // namespace kv::phonebook
