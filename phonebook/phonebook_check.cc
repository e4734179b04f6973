#include "phonebook/phonebook_check.h"

#include <string>

#include "common/io/dos_text.h"
#include "phonebook/listing_reader.h"
#include "phonebook/phonebook_format.h"

namespace kv::phonebook {
namespace {

// The longest value a listing line carries back.
constexpr std::size_t kLongestValue = ListingReader::kPieceLength - 3;

// What a listing makes of `text`, or "" when it comes back intact.
std::string LossOf(std::string_view text) {
  const std::size_t zero = text.find('\0');
  if (zero != std::string_view::npos) {
    return "holds a zero byte at byte " + std::to_string(zero + 1) +
           ": a listing keeps only what comes before it";
  }
  if (text.find('\n') != std::string_view::npos) {
    return "holds an LF byte, which ends its listing line: the rest is read as a line of its own";
  }
  if (text.find(kEndOfText) != std::string_view::npos) {
    return "holds a 0x1A byte, which ends a listing's text: nothing after it is read back";
  }
  if (text.find('\r') != std::string_view::npos) {
    return "holds a CR byte, which compiling drops";
  }
  if (text.size() > kLongestValue) {
    return "is " + std::to_string(text.size()) + " bytes long: a listing line carries back " +
           std::to_string(kLongestValue);
  }
  return "";
}

class Checker {
 public:
  Checker(ByteReader& in, ListingNotes& notes, const NameDisplay& names,
          const CheckCharset& charset)
      : in_(in), notes_(notes), names_(names), charset_(charset) {}

  void Run() {
    CollectionHeader header;
    if (!ReadCollectionHeader(in_, header)) return EndsEarly("its header");
    for (std::int16_t index = 0; index < header.count; ++index) {
      if (!Directory(index + 1, header.count)) return;
    }
    if (!ReadFlagByte(in_)) EndsEarly("its last byte");
  }

 private:
  bool Directory(int number, int count) {
    const std::string where =
        "directory " + std::to_string(number) + " of " + std::to_string(count);
    DirectoryRecord directory;
    if (!ReadDirectoryRecord(in_, directory)) return EndsEarly(where), false;
    place_ = "directory \"" + Shown(directory.name.Value()) + "\"";
    Text("its name", directory.name.Bytes());
    Text("field 1", directory.field1.Bytes());
    Text("field 2", directory.field2.Bytes());
    CollectionHeader entries;
    bool present = false;
    if (!ReadEntryCollectionHeader(in_, entries, present)) return EndsEarly(place_), false;
    const bool locked = directory.IsProtected();
    if (!present) return true;
    int listed = 0;
    EntryRecord entry;
    for (std::int16_t index = 0; index < entries.count; ++index) {
      if (!ReadEntryRecord(in_, entry)) return EndsEarly(place_), false;
      if (entry.IsSubDir()) continue;
      ++listed;
      if (locked) continue;  // not listed at all
      const std::string directory_place = place_;
      place_ += ", entry \"" + Shown(entry.name.Value()) + "\"";
      Text("its name", entry.name.Bytes());
      Text("the T field", entry.t_field.Bytes());
      Text("field 1", entry.field1.Bytes());
      Text("field 2", entry.field2.Bytes());
      place_ = directory_place;
    }
    if (locked && listed > 0 && notes_.Wants(NoteKind::kProtected)) {
      notes_.Add(NoteKind::kProtected, 0, 0,
                 place_ + " is password-protected: a listing leaves out its " +
                     std::to_string(listed) + (listed == 1 ? " entry" : " entries") +
                     ", and a phone book compiled from it has the directory empty");
    }
    if (!ReadFlagByte(in_)) return EndsEarly(place_), false;
    return true;
  }

  // Notes what a listing does to one text of the current record.
  void Text(std::string_view what, std::string_view text) {
    const std::string loss = LossOf(text);
    if (!loss.empty() && notes_.Wants(NoteKind::kValue)) {
      notes_.Add(NoteKind::kValue, 0, 0, place_ + ": " + std::string(what) + " " + loss);
    }
    if (charset_.converter == nullptr) return;
    std::string converted;
    CharsetProblem problem;
    const std::string_view listed = text.substr(0, text.find('\0'));
    (void)charset_.converter->Convert(listed, /*at_end=*/true, converted, problem);
    if (problem.kind == CharsetProblem::Kind::kNone || !notes_.Wants(NoteKind::kCharacter)) return;
    std::string character = HexBytesText(problem.bytes);
    if (problem.kind == CharsetProblem::Kind::kUnmappable) {
      character += " (" + CodePointText(problem.code_point) + ")";
    }
    notes_.Add(NoteKind::kCharacter, 0, 0,
               place_ + ": " + std::string(what) + " holds " + character + " of code page " +
                   std::to_string(charset_.code_page) + ", which " + std::string(charset_.name) +
                   " cannot hold");
  }

  void EndsEarly(std::string_view where) {
    while (in_.Get() != ByteReader::kEnd) continue;  // its size, for the note
    if (in_.error() != 0) return;  // a failed read is no fault of the phone book's
    notes_.Add(NoteKind::kError, 0, 0,
               "the phone book ends early, at byte " + std::to_string(in_.position()) +
                   ", inside " + std::string(where));
  }

  // A name as the console shows it, control bytes as '?': a note is one line.
  std::string Shown(std::string_view name) const {
    std::string plain(name);
    for (char& byte : plain) {
      if (static_cast<unsigned char>(byte) < 0x20) byte = '?';
    }
    MemorySink sink;
    DosTextWriter text(sink);
    names_.Show(plain, text);
    return sink.bytes();
  }

  ByteReader& in_;
  ListingNotes& notes_;
  const NameDisplay& names_;
  const CheckCharset& charset_;
  std::string place_;
};

}  // namespace

int CheckPhonebook(ByteReader& in, ListingNotes& notes, const NameDisplay& names,
                   const CheckCharset& charset) {
  Checker(in, notes, names, charset).Run();
  return in.error();
}

}  // namespace kv::phonebook
