// In-memory runs of the two phone book conversions for the fuzz targets.
#ifndef KV_FUZZ_CONVERSIONS_H_
#define KV_FUZZ_CONVERSIONS_H_

#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "fuzz/fuzz_check.h"
#include "phonebook/compile.h"
#include "phonebook/decompile.h"
#include "phonebook/phonebook_format.h"

namespace kv::fuzz {

struct Decompiled {
  phonebook::DecompileResult result;
  std::string listing;
};

template <typename Sink = MemorySink>
Decompiled DecompileThrough(std::string_view phonebook, std::size_t buffer_size) {
  MemorySource source(phonebook);
  ByteReader in(source, buffer_size);
  Sink listing;
  MemorySink console;
  Decompiled out;
  out.result = phonebook::Decompile(in, listing, console, {"Bookvert", "v1.1"});
  out.listing = listing.bytes();
  return out;
}

// Decompiles through a buffer of one byte, where records are read field by
// field, and through a buffer large enough for the fast roads; both must
// give the same bytes.
inline Decompiled DecompileBytes(std::string_view phonebook) {
  Decompiled plain = DecompileThrough(phonebook, 1);
  Decompiled fast = DecompileThrough(phonebook, 300);
  FUZZ_CHECK(fast.result.status == plain.result.status);
  FUZZ_CHECK(fast.result.bytes_read == plain.result.bytes_read);
  FUZZ_CHECK(fast.listing == plain.listing);
  return fast;
}

struct Compiled {
  phonebook::CompileResult result;
  std::string phonebook;
};

template <typename Sink = MemorySink>
Compiled CompileThrough(std::string_view listing, std::size_t buffer_size) {
  MemorySource source(listing);
  ByteReader in(source, buffer_size);
  Sink phonebook;
  MemorySink console;
  Compiled out;
  out.result = phonebook::Compile(in, phonebook, console);
  out.phonebook = phonebook.bytes();
  return out;
}

// Compiles through a buffer of one byte, where lines are read byte by byte,
// and through one where most lines are taken in place; both must give the
// same bytes.
inline Compiled CompileBytes(std::string_view listing) {
  Compiled plain = CompileThrough(listing, 1);
  Compiled fast = CompileThrough(listing, 300);
  FUZZ_CHECK(fast.result.status == plain.result.status);
  FUZZ_CHECK(fast.result.line == plain.result.line);
  FUZZ_CHECK(fast.phonebook == plain.phonebook);
  return fast;
}

// What a phone book that decompiles holds, as far as the round trip cares.
struct BookShape {
  // An entry named ".." after a directory's first entry: its listing line
  // is the Sub-Dir comment, so compiling drops it.
  bool stray_sub_dir = false;
  // The listing holds everything: at least one directory, none protected,
  // each with its Sub-Dir entry first and no other, and every text free of
  // zero, CR, LF and 0x1A bytes and at most 251 bytes long.
  bool lossless = true;
};

inline bool ListsWhole(const phonebook::ShortString& text) {
  std::string_view bytes = text.Bytes();
  return bytes.size() <= 251 &&
         bytes.find_first_of(std::string_view("\0\r\n\x1A", 4)) == std::string_view::npos;
}

// `phonebook` must be one that decompiles.
inline BookShape ShapeOf(std::string_view phonebook) {
  using namespace kv::phonebook;
  MemorySource source(phonebook);
  ByteReader in(source);
  BookShape shape;
  CollectionHeader header;
  ReadCollectionHeader(in, header);
  if (header.count < 1) shape.lossless = false;
  DirectoryRecord directory;
  EntryRecord entry;
  for (int d = 0; d < header.count; ++d) {
    ReadDirectoryRecord(in, directory);
    CollectionHeader entries;
    bool present = false;
    ReadEntryCollectionHeader(in, entries, present);
    bool whole =
        ListsWhole(directory.name) && ListsWhole(directory.field1) && ListsWhole(directory.field2);
    if (!whole || directory.IsProtected() || !present || entries.count < 1) shape.lossless = false;
    if (!present) continue;
    for (int e = 0; e < entries.count; ++e) {
      ReadEntryRecord(in, entry);
      if (e > 0 && entry.IsSubDir()) shape.stray_sub_dir = true;
      if (e == 0 && !entry.IsSubDir()) shape.lossless = false;
      if (!ListsWhole(entry.t_field) || !ListsWhole(entry.name) || !ListsWhole(entry.field1) ||
          !ListsWhole(entry.field2)) {
        shape.lossless = false;
      }
    }
    ReadFlagByte(in);
  }
  if (shape.stray_sub_dir) shape.lossless = false;
  return shape;
}

}  // namespace kv::fuzz

#endif  // KV_FUZZ_CONVERSIONS_H_
