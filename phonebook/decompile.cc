#include "phonebook/decompile.h"

#include <string>

#include "common/io/dos_text.h"
#include "phonebook/listing_reader.h"
#include "phonebook/listing_writer.h"
#include "phonebook/phonebook_format.h"

namespace kv::phonebook {
namespace {

// Walks the phone book once. Every field buffer is reused from record to
// record, so memory stays the same whatever the size of the book.
class Decompiler {
 public:
  Decompiler(ByteReader& in, ByteSink& listing, ByteSink& console, const NameDisplay& names)
      : in_(in), listing_(listing), console_(console), names_(names) {}

  int protected_directories() const { return protected_directories_; }

  // False when the input ends (or fails) inside the structure.
  bool Run(const ProgramId& program, std::string_view charset) {
    listing_.Header(program.name, program.version, charset);
    CollectionHeader header;
    if (!ReadCollectionHeader(in_, header)) return false;
    console_.Line("Directories in phonebook: " + std::to_string(header.count));
    for (std::int16_t index = 0; index < header.count; ++index) {
      if (!Directory()) return false;
    }
    if (!ReadFlagByte(in_)) return false;
    listing_.Line("; [End of decompiled phonebook]");
    listing_.Flush();
    return true;
  }

 private:
  bool Directory() {
    listing_.Separator();
    if (!ReadDirectoryRecord(in_, directory_)) return false;
    listing_.Tagged('D', directory_.name.Bytes());
    listing_.OptionalField('1', directory_.field1.length, directory_.field1.Bytes());
    listing_.OptionalField('2', directory_.field2.length, directory_.field2.Bytes());
    listing_.Separator();
    listing_.Line();

    CollectionHeader entries;
    bool present = false;
    if (!ReadEntryCollectionHeader(in_, entries, present)) return false;
    bool locked = directory_.IsProtected();
    ReportDirectory(entries.count, locked);
    if (locked) {
      listing_.Line(kProtectedMark);
      ++protected_directories_;
    }
    if (!present) return true;

    for (std::int16_t index = 0; index < entries.count; ++index) {
      // Entries of a protected directory are read, to keep in step, but not
      // shown. A record is listed from where it lies in the reader's buffer.
      const std::uint8_t* bytes = nullptr;
      const std::size_t available = in_.BufferedAtLeast(kMaxEntryRecordSize, bytes);
      EntryView entry;
      const std::size_t size = ParseEntryRecord(bytes, available, entry);
      if (size == 0) {  // the input ends (or fails) inside the record
        in_.Skip(available);
        (void)in_.Get();  // meets the end, or the failed read
        return false;
      }
      if (!locked) ListEntry(entry);
      in_.Skip(size);  // the views stay valid until here
    }
    if (!ReadFlagByte(in_)) return false;
    listing_.Line();
    return true;
  }

  void ReportDirectory(std::int16_t count, bool locked) {
    console_.Write("*");
    names_.Show(directory_.name.Value(), console_);
    console_.Write(" [" + std::to_string(count) + "]");
    if (locked) console_.Write(" Password protected area - skipped");
    console_.EndLine();
  }

  // Lists an entry whose texts lie in the reader's buffer.
  void ListEntry(const EntryView& entry) {
    if (entry.name == kSubDirName) {
      listing_.Line("; <Sub-Dir entry>");
    } else {
      listing_.Tagged('N', entry.name);
      listing_.Tagged('T', entry.t_field);
      listing_.OptionalField('1', static_cast<std::uint8_t>(entry.field1.size()), entry.field1);
      listing_.OptionalField('2', static_cast<std::uint8_t>(entry.field2.size()), entry.field2);
    }
    listing_.Line();
  }

  ByteReader& in_;
  ListingWriter listing_;
  DosTextWriter console_;
  const NameDisplay& names_;
  int protected_directories_ = 0;
  DirectoryRecord directory_;
};

}  // namespace

DecompileResult Decompile(ByteReader& in, ByteSink& listing, ByteSink& console,
                          const ProgramId& program, const NameDisplay& names,
                          std::string_view charset) {
  DecompileResult result;
  Decompiler decompiler(in, listing, console, names);
  const bool complete = decompiler.Run(program, charset);
  result.protected_directories = decompiler.protected_directories();
  if (complete) return result;
  result.bytes_read = in.position();
  if (in.error() != 0) {
    result.status = DecompileResult::Status::kReadFailed;
    result.error = in.error();
  } else {
    result.status = DecompileResult::Status::kTruncated;
  }
  return result;
}

}  // namespace kv::phonebook
