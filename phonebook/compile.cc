#include "phonebook/compile.h"

#include <algorithm>

#include "common/dos_text.h"
#include "phonebook/listing_reader.h"
#include "phonebook/phonebook_format.h"

namespace kv::phonebook {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::uint8_t kPlaceholder[kHeaderSize] = {};

// The value of a tagged line: everything from its fourth byte on.
std::string_view ValueOf(std::string_view line) {
  return line.size() > 3 ? line.substr(3) : std::string_view();
}

// A field copied out of the line buffer, which the next read overwrites.
class Field {
 public:
  void Set(std::string_view value) {
    length_ = value.size();  // at most ListingReader::kPieceLength - 3
    std::copy(value.begin(), value.end(), text_);
  }
  void Clear() { length_ = 0; }
  std::string_view view() const { return {text_, length_}; }

 private:
  char text_[ListingReader::kPieceLength];
  std::size_t length_ = 0;
};

// One pass over the listing. The states are: expecting a "D:" line,
// gathering a directory's fields, between entries, gathering an entry's
// fields. The fields live in fixed buffers reused for every record, so
// memory stays the same whatever the size of the listing.
class Compiler {
 public:
  Compiler(ByteReader& in, SeekableSink& out, ByteSink& console, const NameDisplay& names)
      : lines_(in), out_(out), console_(console), names_(names) {}

  CompileResult Run() {
    out_.Write(kPlaceholder, kHeaderSize);  // the file's header, filled in last
    lines_.Next();
    while (true) {
      if (!Directory()) return result_;
      if (!Entries()) return result_;
      if (at_end()) break;
    }
    FinishCollection(0, directories_);
    result_.directories = directories_;
    return result_;
  }

 private:
  bool at_end() const { return lines_.line().empty(); }
  char tag() const { return lines_.line()[0]; }

  bool Fail(std::string_view problem) {
    result_.status = CompileResult::Status::kBadListing;
    result_.problem = problem;
    result_.line = lines_.line_number();
    return false;
  }

  // The current line opens a directory: gathers its fields, writes it and
  // its Sub-Dir entry, and leaves the first line after its fields current.
  bool Directory() {
    std::string_view line = lines_.line();
    if (line.size() < 2 || line[0] != 'D' || line[1] != ':') return Fail(kNeedDirectory);
    if (++directories_ > kMaxCollectionCount) return Fail(kTooManyDirectories);
    name_.Set(ValueOf(line));
    field1_.Clear();
    field2_.Clear();
    while (lines_.Next() && (tag() == '1' || tag() == '2')) {
      (tag() == '1' ? field1_ : field2_).Set(ValueOf(lines_.line()));
    }
    WriteDirectoryRecord(out_, name_.view(), field1_.view(), field2_.view());
    entries_header_ = out_.Position();
    out_.Write(kPlaceholder, kHeaderSize);
    console_.Write(">");
    names_.Show(name_.view(), console_);
    console_.Write(" ");
    entries_ = 1;
    WriteSubDirEntry(out_);
    return true;
  }

  // Writes the entries that follow a directory's fields, up to the next
  // directory line or the end of the text, then finishes the collection.
  bool Entries() {
    while (!at_end() && tag() == 'N') {
      if (++entries_ > kMaxCollectionCount) return Fail(kTooManyEntries);
      Entry();
    }
    if (!at_end() && tag() != 'D') return Fail(kNeedDirectoryOrEntry);
    FinishCollection(entries_header_, entries_);
    console_.Write("[" + std::to_string(entries_) + "]");
    console_.EndLine();
    return true;
  }

  void Entry() {
    name_.Set(ValueOf(lines_.line()));
    t_field_.Clear();
    field1_.Clear();
    field2_.Clear();
    while (lines_.Next() && (tag() == '1' || tag() == '2' || tag() == 'T')) {
      Field& field = tag() == '1' ? field1_ : tag() == '2' ? field2_ : t_field_;
      field.Set(ValueOf(lines_.line()));
    }
    WriteEntryRecord(out_, t_field_.view(), name_.view(), field1_.view(), field2_.view());
  }

  void FinishCollection(std::uint64_t header, int count) {
    std::uint8_t bytes[kHeaderSize];
    EncodeCollectionHeader(static_cast<std::int16_t>(count), bytes);
    out_.PatchAt(header, bytes, kHeaderSize);
    WriteFlagByte(out_);
  }

  ListingReader lines_;
  SeekableSink& out_;
  DosTextWriter console_;
  const NameDisplay& names_;
  CompileResult result_;
  Field name_, field1_, field2_, t_field_;
  int directories_ = 0;
  int entries_ = 0;
  std::uint64_t entries_header_ = 0;  // where the current entry collection's header goes
};

}  // namespace

CompileResult Compile(ByteReader& listing, SeekableSink& phonebook, ByteSink& console,
                      const NameDisplay& names) {
  CompileResult result = Compiler(listing, phonebook, console, names).Run();
  // A failed read ends the text early; whatever was made of it is not the
  // listing, whether it compiled or not.
  if (listing.error() != 0) {
    result = CompileResult();
    result.status = CompileResult::Status::kReadFailed;
    result.error = listing.error();
  }
  return result;
}

std::string CompileErrorText(const CompileResult& result) {
  return "Error in line " + std::to_string(result.line) + ": " + std::string(result.problem);
}

}  // namespace kv::phonebook
