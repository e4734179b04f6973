#include "phonebook/phonebook_check.h"

#include <string>

#include "common/io/dos_text.h"
#include "phonebook/listing_reader.h"
#include "phonebook/phonebook_format.h"
#include "phonebook/phonebook_walk.h"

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
  Checker(ListingNotes& notes, const NameDisplay& names, const CheckCharset& charset)
      : notes_(notes), names_(names), charset_(charset) {}

  bool Book(const CollectionHeader& header) {
    directories_ = header.count;
    return true;
  }

  bool Directory(const DirectoryRecord& directory, std::uint64_t /*at*/) {
    ++directory_number_;
    place_ = "directory \"" + Shown(directory.name.Value()) + "\"";
    Text("its name", directory.name.Bytes());
    Text("field 1", directory.field1.Bytes());
    Text("field 2", directory.field2.Bytes());
    locked_ = directory.IsProtected();
    listed_ = 0;
    return true;
  }

  bool Entries(const CollectionHeader& /*entries*/, bool /*present*/) { return true; }

  bool Entry(const EntryView& entry, std::uint64_t /*at*/) {
    if (entry.IsSubDir()) return true;
    ++listed_;
    if (locked_) return true;  // not listed at all
    const std::string directory_place = place_;
    place_ += ", entry \"" + Shown(ListedPart(entry.name)) + "\"";
    Text("its name", entry.name);
    Text("the T field", entry.t_field);
    Text("field 1", entry.field1);
    Text("field 2", entry.field2);
    place_ = directory_place;
    return true;
  }

  bool DirectoryEnd() {
    if (locked_ && listed_ > 0 && notes_.Wants(NoteKind::kProtected)) {
      notes_.Add(NoteKind::kProtected, 0, 0,
                 place_ + " is password-protected: a listing leaves out its " +
                     std::to_string(listed_) + (listed_ == 1 ? " entry" : " entries") +
                     ", and a phone book compiled from it has the directory empty");
    }
    return true;
  }

  // Notes a phone book that ends inside its structure at byte `size`.
  void EndsEarly(WalkResult::Part part, std::uint64_t size) {
    std::string where;
    switch (part) {
      case WalkResult::Part::kHeader:
        where = "its header";
        break;
      case WalkResult::Part::kDirectory:
        where = "directory " + std::to_string(directory_number_ + 1) + " of " +
                std::to_string(directories_);
        break;
      case WalkResult::Part::kEntries:
        where = place_;
        break;
      case WalkResult::Part::kEnd:
        where = "its last byte";
        break;
    }
    notes_.Add(NoteKind::kError, 0, 0,
               "the phone book ends early, at byte " + std::to_string(size) + ", inside " + where);
  }

 private:
  // A text up to its first zero byte, as the listing shows it.
  static std::string_view ListedPart(std::string_view text) {
    return text.substr(0, text.find('\0'));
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

  ListingNotes& notes_;
  const NameDisplay& names_;
  const CheckCharset& charset_;
  std::int16_t directories_ = 0;
  int directory_number_ = 0;  // of the directory being walked, from 1
  std::string place_;         // where its texts are, in words
  bool locked_ = false;
  int listed_ = 0;  // its entries, the Sub-Dir entry aside
};

}  // namespace

int CheckPhonebook(ByteReader& in, ListingNotes& notes, const NameDisplay& names,
                   const CheckCharset& charset) {
  Checker checker(notes, names, charset);
  const WalkResult walk = WalkPhonebook(in, checker);
  // A failed read is no fault of the phone book's: it is reported apart.
  if (walk.status == WalkResult::Status::kTruncated) checker.EndsEarly(walk.part, walk.bytes_read);
  return in.error();
}

}  // namespace kv::phonebook
