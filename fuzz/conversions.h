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
#include "phonebook/phonebook_walk.h"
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

inline bool ListsWhole(std::string_view bytes) {
  return bytes.size() <= 251 &&
         bytes.find_first_of(std::string_view("\0\r\n\x1A", 4)) == std::string_view::npos;
}

// What ShapeOf() does with each part of the phone book.
class ShapeVisitor {
 public:
  BookShape shape;

  bool Book(const phonebook::CollectionHeader& header) {
    if (header.count < 1) shape.lossless = false;
    return true;
  }
  bool Directory(const phonebook::DirectoryRecord& directory, std::uint64_t /*at*/) {
    if (!ListsWhole(directory.name.Bytes()) || !ListsWhole(directory.field1.Bytes()) ||
        !ListsWhole(directory.field2.Bytes()) || directory.IsProtected()) {
      shape.lossless = false;
    }
    entry_index_ = 0;
    return true;
  }
  bool Entries(const phonebook::CollectionHeader& entries, bool present) {
    if (!present || entries.count < 1) shape.lossless = false;
    return true;
  }
  bool Entry(const phonebook::EntryView& entry, std::uint64_t /*at*/) {
    const bool sub_dir = entry.IsSubDir();
    if (entry_index_ > 0 && sub_dir) shape.stray_sub_dir = true;
    if (entry_index_ == 0 && !sub_dir) shape.lossless = false;
    if (!ListsWhole(entry.t_field) || !ListsWhole(entry.name) || !ListsWhole(entry.field1) ||
        !ListsWhole(entry.field2)) {
      shape.lossless = false;
    }
    ++entry_index_;
    return true;
  }
  bool DirectoryEnd() { return true; }

 private:
  int entry_index_ = 0;
};

// `phonebook` must be one that decompiles.
inline BookShape ShapeOf(std::string_view phonebook) {
  MemorySource source(phonebook);
  ByteReader in(source, ByteReader::kMinBufferSize);
  ShapeVisitor visitor;
  (void)phonebook::WalkPhonebook(in, visitor);
  if (visitor.shape.stray_sub_dir) visitor.shape.lossless = false;
  return visitor.shape;
}

}  // namespace kv::fuzz

#endif  // KV_FUZZ_CONVERSIONS_H_
