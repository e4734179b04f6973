#include "phonebook/decompile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io/page_buffer.h"
#include "phonebook/listing_writer.h"
#include "tests/phonebook_fixtures.h"
#include "tests/phonebook_runs.h"
#include "tests/support/through_buffers.h"

namespace kv::phonebook {
namespace {

using test::DosLines;
using test::Hex;
using test::kSeparator;

using Output = test::Decompiled;

// Decompiles in short reads that leave part of a record in the buffer and in
// large ones, where records are listed from where they lie; both must give
// the same result, and what the reference gives.
Output DecompileBytes(std::string_view phonebook) {
  return test::DecompileAsTheReference(phonebook);
}

const std::string kHeader =
    DosLines({"; *** Korvane Phonebook ***", "; decompiled by Bookvert v1.1 ", ""});
const std::string kEnd = "; [End of decompiled phonebook]\r\n";

TEST(Decompile, WorkedExample) {
  Output out = DecompileBytes(test::WorkBobPhonebook());
  ASSERT_EQ(out.result.status, DecompileResult::Status::kOk);
  EXPECT_EQ(out.listing, test::WorkBobListing());
  EXPECT_EQ(out.console, DosLines({"Directories in phonebook: 1", "*Work [2]"}));
}

// One directory with the given directory strings (name, field 1, field 2,
// password, as hex) and entry collection (hex from its type word on).
std::string OneDirectory(std::string_view directory, std::string_view entries) {
  return Hex("D3 14 01 00 0A 00 0A 00 8A 20") + Hex(directory) + Hex(entries) + Hex("01");
}

struct EdgeCase {
  const char* name;
  std::string phonebook;
  std::string body;     // listing lines between the header and the end line
  std::string console;  // console lines
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class DecompileEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(DecompileEdge, ListsExactly) {
  const EdgeCase& c = GetParam();
  Output out = DecompileBytes(c.phonebook);
  ASSERT_EQ(out.result.status, DecompileResult::Status::kOk);
  EXPECT_EQ(out.listing, kHeader + c.body + kEnd);
  EXPECT_EQ(out.console, c.console);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecompileEdge,
    testing::Values(
        EdgeCase{"NoDirectories", Hex("D3 14 00 00 0A 00 0A 00 01"), "",
                 DosLines({"Directories in phonebook: 0"})},
        EdgeCase{
            "ProtectedDirectoryHidesItsEntries",
            OneDirectory("01 'P' 02 'f1' 02 'f2' 03 'pwd'",
                         "D3 14 01 00 0A 00 0A 00 A2 1C 00 03 'Eve' 00 00 01"),
            DosLines({kSeparator, "D: P", "1: f1", "2: f2", kSeparator, "",
                      "; [Password protected area - skipped]", ""}),
            DosLines({"Directories in phonebook: 1", "*P [1] Password protected area - skipped"})},
        EdgeCase{"AbsentEntryCollection", OneDirectory("01 'A' 00 00 00", "00 00"),
                 DosLines({kSeparator, "D: A", kSeparator, ""}),
                 DosLines({"Directories in phonebook: 1", "*A [0]"})},
        EdgeCase{
            "ProtectedWithAbsentCollection", OneDirectory("01 'A' 00 00 01 'x'", "00 00"),
            DosLines({kSeparator, "D: A", kSeparator, "", "; [Password protected area - skipped]"}),
            DosLines({"Directories in phonebook: 1", "*A [0] Password protected area - skipped"})},
        EdgeCase{"OnlyDotDotIsTheSubDirEntry",
                 OneDirectory("01 'A' 00 00 00",
                              "D3 14 03 00 0A 00 0A 00"
                              "A2 1C 01 'x' 02 '..' 01 'y' 01 'z'"  // other fields ignored
                              "A2 1C 00 03 '...' 00 00"
                              "A2 1C 00 01 '.' 00 00 01"),
                 DosLines({kSeparator, "D: A", kSeparator, "", "; <Sub-Dir entry>", "", "N: ...",
                           "T: ", "", "N: .", "T: ", "", ""}),
                 DosLines({"Directories in phonebook: 1", "*A [3]"})},
        EdgeCase{
            "FieldsByLengthByteValuesToFirstZero",
            OneDirectory("01 'A' 02 00 'x' 00 00",
                         "D3 14 01 00 0A 00 0A 00 A2 1C 03 'a' 00 'b' 01 'N' 00 02 'v' 00 01"),
            DosLines({kSeparator, "D: A", "1: ", kSeparator, "", "N: N", "T: a", "2: v", "", ""}),
            DosLines({"Directories in phonebook: 1", "*A [1]"})},
        EdgeCase{"AZeroByteEndsTheValueBeforeALaterLf",
                 OneDirectory("06 0A 'a' 00 0A 'b' 0A 00 00 00", "00 00"),
                 DosLines({kSeparator, "D: ", "a", kSeparator, ""}),
                 DosLines({"Directories in phonebook: 1", "*", "a [0]"})},
        EdgeCase{"LfInAValueBecomesCrLfCrAndEofMarkStay",
                 OneDirectory("05 'a' 0A 'b' 0D 1A 00 00 00", "00 00"),
                 DosLines({kSeparator, "D: a", "b\r\x1A", kSeparator, ""}),
                 DosLines({"Directories in phonebook: 1", "*a", "b\r\x1A [0]"})},
        EdgeCase{"NegativeCountReadsNoEntries",
                 OneDirectory("01 'A' 00 00 00", "D3 14 FF FF 0A 00 0A 00 01"),
                 DosLines({kSeparator, "D: A", kSeparator, "", ""}),
                 DosLines({"Directories in phonebook: 1", "*A [-1]"})}),
    [](const testing::TestParamInfo<EdgeCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(Decompile, FullLengthValuesAreListedWhole) {
  const std::string letters(255, 'x');
  const std::string line_feeds(255, '\n');
  Output out = DecompileBytes(Hex("D3 14 01 00 0A 00 0A 00 8A 20 01 'A' 00 00 00"
                                  "D3 14 01 00 0A 00 0A 00 A2 1C 00 FF") +
                              letters + Hex("FF") + line_feeds + Hex("00 01 01"));
  ASSERT_EQ(out.result.status, DecompileResult::Status::kOk);
  std::string crlfs;
  for (int i = 0; i < 255; ++i) crlfs += "\r\n";
  EXPECT_EQ(out.listing, kHeader + DosLines({kSeparator, "D: A", kSeparator, ""}) +
                             "N: " + letters + "\r\nT: \r\n1: " + crlfs + "\r\n\r\n\r\n" + kEnd);
}

// The listing writer scans and copies short values a 16-byte lane, two
// lanes or a block at a time: values of every length up to past a block,
// with a zero byte or an LF (or none) at the places around those edges, in
// every field, must be listed as the reference lists them.
TEST(Decompile, ValuesOfEveryLengthWithSpecialBytesAnywhereListAsTheReference) {
  std::string entries;
  int count = 0;
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 70; ++length) lengths.push_back(length);
  for (std::size_t length : {127u, 128u, 129u, 255u}) lengths.push_back(length);
  for (std::size_t length : lengths) {
    for (std::size_t at :
         {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 62u, 63u, 64u, 65u, 200u, 254u}) {
      for (char special : {'\0', '\n', 'x'}) {
        if (at >= length) continue;
        std::string value(length, '\xA0');
        value[at] = special;
        const std::string text = static_cast<char>(length) + value;
        entries += Hex("A2 1C");
        for (int field = 0; field < 4; ++field) entries += text;
        ++count;
      }
    }
  }
  ASSERT_LT(count, 32768);
  std::string header = Hex("D3 14 01 00 0A 00 0A 00 8A 20 01 'A' 00 00 00 D3 14 00 00 0A 00 0A 00");
  header[17] = static_cast<char>(count & 0xFF);  // the entry count
  header[18] = static_cast<char>(count >> 8);
  const Output out = DecompileBytes(header + entries + Hex("01 01"));
  ASSERT_EQ(out.result.status, DecompileResult::Status::kOk);
}

TEST(Decompile, AListingLongerThanTheWritersBufferComesOutWhole) {
  // 100 entries whose names are 255 LF bytes: 51 KB of listing, whose lines
  // straddle the listing writer's blocks at many places.
  const std::string line_feeds(255, '\n');
  std::string phonebook =
      Hex("D3 14 01 00 0A 00 0A 00 8A 20 01 'A' 00 00 00 D3 14 64 00 64 00 0A 00");
  std::string crlfs;
  for (int i = 0; i < 255; ++i) crlfs += "\r\n";
  std::string body = DosLines({kSeparator, "D: A", kSeparator, ""});
  for (int i = 0; i < 100; ++i) {
    phonebook += Hex("A2 1C 00 FF") + line_feeds + Hex("00 00");
    body += "N: " + crlfs + "\r\nT: \r\n\r\n";
  }
  phonebook += Hex("01 01");
  Output out = DecompileBytes(phonebook);
  ASSERT_EQ(out.result.status, DecompileResult::Status::kOk);
  EXPECT_EQ(out.listing, kHeader + body + "\r\n" + kEnd);
}

// A sink that keeps what it is given and notes each write that is not a
// whole block of the listing writer at its place in a page of the file.
class BlockSink : public ByteSink {
 public:
  using ByteSink::Write;
  void Write(const void* data, std::size_t count) override {
    const bool placed = reinterpret_cast<std::uintptr_t>(data) % PageBuffer::kPage ==
                        bytes.size() % PageBuffer::kPage;
    if (!placed || count != ListingWriter::kFlushAt) ++odd_writes;
    bytes.append(static_cast<const char*>(data), count);
  }
  std::string bytes;
  int odd_writes = 0;
};

TEST(ListingWriter, HandsOverWholeBlocksAtTheirPlaceInAPage) {
  // Entries of every length up to a field of 255 LFs: lines that end
  // anywhere around the blocks' edges.
  BlockSink sink;
  std::string expected;
  {
    ListingWriter writer(sink);
    for (int i = 0; i < 6000; ++i) {
      const std::string name(static_cast<std::size_t>(i % 256), i % 3 == 0 ? '\n' : 'n');
      std::string shown = name;
      if (i % 3 == 0) {
        shown.clear();
        for (std::size_t k = 0; k < name.size(); ++k) shown += "\r\n";
      }
      // The writer may read a block past each text, as in a reader's buffer.
      const std::string padded = name + std::string(kScanBlock, 't') + std::string(kScanBlock, '2');
      const std::string_view text(padded);
      writer.Entry(text.substr(0, name.size()), text.substr(name.size(), 1), {},
                   text.substr(name.size() + kScanBlock, 1));
      expected += "N: " + shown + "\r\nT: t\r\n2: 2\r\n\r\n";
    }
  }
  ASSERT_GT(expected.size(), 4 * ListingWriter::kFlushAt);
  EXPECT_EQ(sink.bytes, expected);
  EXPECT_EQ(sink.odd_writes, 1);  // the last, shorter block
}

TEST(Decompile, NegativeDirectoryCountListsNothing) {
  Output out = DecompileBytes(Hex("D3 14 00 80 00 00 0A 00 01"));
  ASSERT_EQ(out.result.status, DecompileResult::Status::kOk);
  EXPECT_EQ(out.listing, kHeader + kEnd);
  EXPECT_EQ(out.console, DosLines({"Directories in phonebook: -32768"}));
}

// A small book with a record of every kind and values full of the bytes the
// listing treats apart: an LF (a new line), a zero byte (the value's end),
// CR and 0x1A (copied as they are), a name of 255 bytes of them all.
std::string HostileBook() {
  std::string mixed;
  for (int i = 0; i < 255; ++i) mixed.push_back("n\n\r\x1A\0:N"[i % 7]);
  return Hex("D3 14 03 00 0A 00 0A 00"  // file header: 3 directories
             "8A 20 03 'A' 0A 'B'"      // directory: name with an LF,
             "02 00 'x' 02 0D 1A 00"    //   field 1 from a zero byte, field 2 CR 1A, no password
             "D3 14 03 00 0A 00 0A 00"  // its entry collection: 3 entries
             "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00"  // Sub-Dir entry
             "A2 1C 00 FF") +
         mixed +                            // entry: empty T field, 255-byte name,
         Hex("01 0A 00"                     //   field 1 an LF, field 2 empty
             "A2 1C 02 '12' 02 '..' 00 00"  // a second entry named ".."
             "01"                           // flag byte of the entries
             "8A 20 01 'P' 00 00 02 'pw'"   // protected directory
             "D3 14 01 00 0A 00 0A 00 A2 1C 00 01 'h' 00 00 01"  // with an entry
             "8A 20 01 'E' 00 00 00 00 00"  // directory without an entry collection
             "01");                         // flag byte of the file
}

TEST(Decompile, EveryTruncationIsReportedWithTheSizeRead) {
  for (const std::string& whole : {test::WorkBobPhonebook(), HostileBook()}) {
    ASSERT_EQ(DecompileBytes(whole).result.status, DecompileResult::Status::kOk);
    for (std::size_t size = 0; size < whole.size(); ++size) {
      SCOPED_TRACE(size);
      Output out = DecompileBytes(std::string_view(whole).substr(0, size));
      EXPECT_EQ(out.result.status, DecompileResult::Status::kTruncated);
      EXPECT_EQ(out.result.bytes_read, size);
    }
  }
}

// Every byte of the book overwritten in turn with bytes that change what a
// count, a length or a value means: counts turn negative or huge, texts
// swallow the records after them, values gain line ends and zero bytes.
// Whatever comes of it, the conversion gives what the reference gives.
TEST(Decompile, EveryByteOverwrittenDecompilesAsTheReference) {
  const std::string book = HostileBook();
  for (std::size_t at = 0; at < book.size(); ++at) {
    for (char byte : {'\x00', '\x01', '\x0A', '\x0D', '\x1A', '.', '\x80', '\xFF'}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " as " + test::ToHex({&byte, 1}));
      std::string damaged = book;
      damaged[at] = byte;
      (void)DecompileBytes(damaged);
    }
  }
}

TEST(Decompile, ExtraBytesAfterTheFinalFlagAreIgnored) {
  Output out = DecompileBytes(test::WorkBobPhonebook() + "junk");
  EXPECT_EQ(out.result.status, DecompileResult::Status::kOk);
}

}  // namespace
}  // namespace kv::phonebook
