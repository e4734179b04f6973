#include "phonebook/decompile.h"

#include <string>

#include "common/io/byte_scan.h"
#include "common/io/dos_text.h"
#include "phonebook/listing_writer.h"
#include "phonebook/phonebook_format.h"

namespace kv::phonebook {
namespace {

// Whether the texts of the entry record in the `size` bytes at `bytes` hold
// no zero byte and no LF, the bytes a listed value stops or changes at; the
// type word and the length bytes, which may be either, do not count. The
// buffer holds `available` bytes from `bytes` on. One scan of the record
// answers for its four texts.
bool TextsArePlain(const std::uint8_t* bytes, std::size_t size, std::size_t available,
                   const EntryView& entry) {
  const std::uint8_t* texts[] = {reinterpret_cast<const std::uint8_t*>(entry.t_field.data()),
                                 reinterpret_cast<const std::uint8_t*>(entry.name.data()),
                                 reinterpret_cast<const std::uint8_t*>(entry.field1.data()),
                                 reinterpret_cast<const std::uint8_t*>(entry.field2.data())};
  for (std::size_t at = 0; at < size; at += kScanBlock) {
    std::uint64_t mask = BlockStops(bytes, at, size, available, ValueSpecials);
    if (at == 0) mask &= ~std::uint64_t{3};  // the type word
    for (const std::uint8_t* text : texts) {
      const auto length_byte = static_cast<std::size_t>(text - 1 - bytes);
      if (length_byte - at < kScanBlock) mask &= ~(std::uint64_t{1} << (length_byte - at));
    }
    if (mask != 0) return false;
  }
  return true;
}

// Walks the phone book once. Every field buffer is reused from record to
// record, so memory stays the same whatever the size of the book.
class Decompiler {
 public:
  Decompiler(ByteReader& in, ByteSink& listing, ByteSink& console, const NameDisplay& names)
      : in_(in), listing_(listing), console_(console), names_(names) {}

  int protected_directories() const { return protected_directories_; }

  // False when the input ends (or fails) inside the structure.
  bool Run(const ProgramId& program) {
    listing_.Header(program.name, program.version);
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
      listing_.Line("; [Password protected area - skipped]");
      ++protected_directories_;
    }
    if (!present) return true;

    for (std::int16_t index = 0; index < entries.count; ++index) {
      // Entries of a protected directory are read, to keep in step, but not
      // shown. Most records lie whole in the reader's buffer and are listed
      // from there; the others are copied out a field at a time.
      const std::uint8_t* bytes = nullptr;
      const std::size_t available = in_.Buffered(bytes);
      EntryView entry;
      if (const std::size_t size = ParseEntryRecord(bytes, available, entry); size != 0) {
        if (!locked) {
          if (TextsArePlain(bytes, size, available, entry)) {
            ListPlainEntry(entry, bytes + available);
          } else {
            ListEntry(entry, bytes + available);
          }
        }
        in_.Skip(size);  // the views stay valid until here
        continue;
      }
      if (!ReadEntryRecord(in_, entry_)) return false;
      if (!locked) ListEntry(ViewOf(entry_), nullptr);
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

  // Lists an entry; its texts may be read up to `buffer_end` when it is not
  // null (they lie in the reader's buffer).
  void ListEntry(const EntryView& entry, const std::uint8_t* buffer_end) {
    auto readable = [buffer_end](std::string_view text) -> std::size_t {
      if (buffer_end == nullptr) return text.size();
      return static_cast<std::size_t>(buffer_end -
                                      reinterpret_cast<const std::uint8_t*>(text.data()));
    };
    if (entry.name == kSubDirName) {
      listing_.Line("; <Sub-Dir entry>");
    } else {
      listing_.Tagged('N', entry.name, readable(entry.name));
      listing_.Tagged('T', entry.t_field, readable(entry.t_field));
      listing_.OptionalField('1', static_cast<std::uint8_t>(entry.field1.size()), entry.field1,
                             readable(entry.field1));
      listing_.OptionalField('2', static_cast<std::uint8_t>(entry.field2.size()), entry.field2,
                             readable(entry.field2));
    }
    listing_.Line();
  }

  // ListEntry() for an entry whose texts hold no zero byte and no LF, read
  // where they lie in the buffer that ends at `buffer_end`.
  void ListPlainEntry(const EntryView& entry, const std::uint8_t* buffer_end) {
    auto readable = [buffer_end](std::string_view text) {
      return static_cast<std::size_t>(buffer_end -
                                      reinterpret_cast<const std::uint8_t*>(text.data()));
    };
    if (entry.name == kSubDirName) {
      listing_.Line("; <Sub-Dir entry>");
    } else {
      listing_.PlainTagged('N', entry.name, readable(entry.name));
      listing_.PlainTagged('T', entry.t_field, readable(entry.t_field));
      if (!entry.field1.empty()) listing_.PlainTagged('1', entry.field1, readable(entry.field1));
      if (!entry.field2.empty()) listing_.PlainTagged('2', entry.field2, readable(entry.field2));
    }
    listing_.Line();
  }

  ByteReader& in_;
  ListingWriter listing_;
  DosTextWriter console_;
  const NameDisplay& names_;
  int protected_directories_ = 0;
  DirectoryRecord directory_;
  EntryRecord entry_;
};

}  // namespace

DecompileResult Decompile(ByteReader& in, ByteSink& listing, ByteSink& console,
                          const ProgramId& program, const NameDisplay& names) {
  DecompileResult result;
  Decompiler decompiler(in, listing, console, names);
  const bool complete = decompiler.Run(program);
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
