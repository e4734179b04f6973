#include "phonebook/decompile.h"

#include <string>

#include "common/io/dos_text.h"
#include "phonebook/listing_reader.h"
#include "phonebook/listing_writer.h"
#include "phonebook/phonebook_format.h"
#include "phonebook/phonebook_walk.h"

namespace kv::phonebook {
namespace {

// What decompiling does with each part of the phone book: its lines in the
// listing, and a report line on the console for each directory. Entries of
// a protected directory are walked, to keep in step, but not listed.
class Decompiler {
 public:
  Decompiler(ByteSink& listing, ByteSink& console, const NameDisplay& names)
      : listing_(listing), console_(console), names_(names) {}

  ListingWriter& listing() { return listing_; }
  int protected_directories() const { return protected_directories_; }

  bool Book(const CollectionHeader& header) {
    console_.Line("Directories in phonebook: " + std::to_string(header.count));
    return true;
  }

  bool Directory(const DirectoryRecord& directory, std::uint64_t /*at*/) {
    listing_.Separator();
    listing_.Tagged('D', directory.name.Bytes());
    listing_.OptionalField('1', directory.field1.length, directory.field1.Bytes());
    listing_.OptionalField('2', directory.field2.length, directory.field2.Bytes());
    listing_.Separator();
    listing_.Line();
    name_ = directory.name.Value();
    locked_ = directory.IsProtected();
    return true;
  }

  bool Entries(const CollectionHeader& entries, bool present) {
    ReportDirectory(entries.count);
    if (locked_) {
      listing_.Line(kProtectedMark);
      ++protected_directories_;
    }
    present_ = present;
    return true;
  }

  // Lists an entry whose texts lie in the reader's buffer.
  bool Entry(const EntryView& entry, std::uint64_t /*at*/) {
    if (locked_) return true;
    if (entry.IsSubDir()) {
      listing_.Line("; <Sub-Dir entry>");
      listing_.Line();
    } else {
      listing_.Entry(entry.name, entry.t_field, entry.field1, entry.field2);
    }
    return true;
  }

  bool DirectoryEnd() {
    if (present_) listing_.Line();
    return true;
  }

 private:
  void ReportDirectory(std::int16_t count) {
    console_.Write("*");
    names_.Show(name_, console_);
    console_.Write(" [" + std::to_string(count) + "]");
    if (locked_) console_.Write(" Password protected area - skipped");
    console_.EndLine();
  }

  ListingWriter listing_;
  DosTextWriter console_;
  const NameDisplay& names_;
  int protected_directories_ = 0;
  // The directory being walked: its name (a view into the walk's record,
  // valid until the next directory), whether it is protected, whether its
  // entry collection is there.
  std::string_view name_;
  bool locked_ = false;
  bool present_ = false;
};

}  // namespace

DecompileResult Decompile(ByteReader& in, ByteSink& listing, ByteSink& console,
                          const ProgramId& program, const NameDisplay& names,
                          std::string_view charset) {
  Decompiler decompiler(listing, console, names);
  decompiler.listing().Header(ListingWriter::Origin::kDecompiled, program.name, program.version,
                              charset);
  const WalkResult walk = WalkPhonebook(in, decompiler);
  DecompileResult result;
  result.protected_directories = decompiler.protected_directories();
  switch (walk.status) {
    case WalkResult::Status::kComplete:
    case WalkResult::Status::kStopped:  // never: the decompiler walks on
      decompiler.listing().Line("; [End of decompiled phonebook]");
      decompiler.listing().Flush();
      break;
    case WalkResult::Status::kTruncated:
      result.status = DecompileResult::Status::kTruncated;
      result.bytes_read = walk.bytes_read;
      break;
    case WalkResult::Status::kReadFailed:
      result.status = DecompileResult::Status::kReadFailed;
      result.bytes_read = walk.bytes_read;
      result.error = walk.error;
      break;
  }
  return result;
}

}  // namespace kv::phonebook
