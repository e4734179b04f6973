// In-memory runs of the two phone book conversions for the fuzz targets, each
// held against the reference conversions of the tests.
#ifndef KV_FUZZ_CONVERSIONS_H_
#define KV_FUZZ_CONVERSIONS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "fuzz/fuzz_check.h"
#include "phonebook/compile.h"
#include "phonebook/decompile.h"
#include "phonebook/phonebook_format.h"
#include "tests/support/reference_conversions.h"
#include "tests/support/trickle_source.h"

namespace kv::fuzz {

using test::Compiled;
using test::Decompiled;

// The longest of the short reads that a run in a trickle takes: 1 to 13
// bytes, chosen by the input's size, so that the reads cut records and lines
// at places that move from input to input.
inline std::size_t LongestRead(std::string_view input) { return 1 + input.size() % 13; }

// The conversions read through the smallest buffer there is, so that an
// input of more than 4 KiB refills it even in reads that fill it.
template <typename Conversion>
auto InSmallestBuffer(ByteSource& source, Conversion convert) {
  ByteReader in(source, ByteReader::kMinBufferSize);
  return convert(in);
}

// Decompiles `phonebook` handed over in reads that fill the buffer and in
// short reads of varying sizes, which leave part of a record in the buffer
// and refill in its middle. Both must give what the reference gives: the status, the size read
// and the console always, the listing when it is complete (the program
// throws a cut one away); and the two runs must give the same bytes even
// then.
inline Decompiled DecompileBytes(std::string_view phonebook) {
  MemorySource whole_source(phonebook);
  Decompiled whole = InSmallestBuffer(whole_source, test::DecompileFrom);
  test::TrickleSource trickle(phonebook, LongestRead(phonebook), /*varying=*/true);
  Decompiled trickled = InSmallestBuffer(trickle, test::DecompileFrom);
  FUZZ_CHECK(trickled.result.status == whole.result.status);
  FUZZ_CHECK(trickled.result.bytes_read == whole.result.bytes_read);
  FUZZ_CHECK(trickled.listing == whole.listing);
  FUZZ_CHECK(trickled.console == whole.console);

  const Decompiled reference = test::ReferenceDecompile(phonebook);
  FUZZ_CHECK(whole.result.status == reference.result.status);
  FUZZ_CHECK(whole.result.bytes_read == reference.result.bytes_read);
  FUZZ_CHECK(whole.console == reference.console);
  if (reference.result.status == phonebook::DecompileResult::Status::kOk) {
    FUZZ_CHECK(whole.listing == reference.listing);
    FUZZ_CHECK(whole.result.protected_directories == reference.result.protected_directories);
  }
  return whole;
}

// Compiles `listing` handed over in reads that fill the buffer and in short
// reads of varying sizes, which cut lines mid-way. Both must give what the
// reference gives: the status, the problem, the line and the console always,
// the phone book when it is complete (the program throws a failed one away);
// and the two runs must give the same bytes even then.
inline Compiled CompileBytes(std::string_view listing) {
  MemorySource whole_source(listing);
  Compiled whole = InSmallestBuffer(whole_source, test::CompileFrom);
  test::TrickleSource trickle(listing, LongestRead(listing), /*varying=*/true);
  Compiled trickled = InSmallestBuffer(trickle, test::CompileFrom);
  FUZZ_CHECK(trickled.result.status == whole.result.status);
  FUZZ_CHECK(trickled.result.line == whole.result.line);
  FUZZ_CHECK(trickled.phonebook == whole.phonebook);
  FUZZ_CHECK(trickled.console == whole.console);

  const Compiled reference = test::ReferenceCompile(listing);
  FUZZ_CHECK(whole.result.status == reference.result.status);
  FUZZ_CHECK(whole.result.problem == reference.result.problem);
  FUZZ_CHECK(whole.result.line == reference.result.line);
  FUZZ_CHECK(whole.console == reference.console);
  if (reference.result.status == phonebook::CompileResult::Status::kOk) {
    FUZZ_CHECK(whole.phonebook == reference.phonebook);
    FUZZ_CHECK(whole.result.directories == reference.result.directories);
  }
  return whole;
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
  ByteReader in(source, ByteReader::kMinBufferSize);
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
