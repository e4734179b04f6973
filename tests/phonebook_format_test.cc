/*
 * Checks the phone book byte format from both sides: the writers for collection headers, directory
 * and entry records and flag bytes, and the readers for length-prefixed short strings, collection
 * headers and whole entry records. Several tests write a record with WriteEntryRecord and parse it
 * back, so writer and parser must agree on its layout. Expected bytes are compared through ToHex,
 * so a mismatch prints as hex.
 */
#include "phonebook/phonebook_format.h"

#include <gtest/gtest.h>

#include "tests/phonebook_fixtures.h"

namespace kv::phonebook {
namespace {

using test::Hex;
using test::ToHex;

// Zero still gets a limit of 10, and the top int16 count 32767 rounds up to 32770, which only fits
// because the limit is an unsigned 16-bit value.
TEST(CollectionLimit, IsTheLeastMultipleOfTenNotBelowTheCount) {
  struct Case {
    std::int16_t count;
    std::uint16_t limit;
  } cases[] = {{0, 10}, {1, 10}, {10, 10}, {11, 20}, {12, 20}, {32767, 32770}};
  for (auto c : cases) EXPECT_EQ(CollectionLimit(c.count), c.limit) << c.count;
}

// The second flag byte closes the file and the first closes the entry collection, so a swapped
// order would still match byte for byte.
TEST(PhonebookWriter, WritesTheWorkedExampleByteForByte) {
  MemorySink out;
  WriteCollectionHeader(out, 1);
  WriteDirectoryRecord(out, "Work", "", "");
  WriteCollectionHeader(out, 2);
  WriteSubDirEntry(out);
  WriteEntryRecord(out, "123", "Bob", "", "");
  WriteFlagByte(out);
  WriteFlagByte(out);
  EXPECT_EQ(ToHex(out.bytes()), ToHex(test::WorkBobPhonebook()));
}

TEST(PhonebookWriter, EntryOfFourFullLengthFields) {
  const std::string t(255, 't'), n(255, 'n'), a(255, '1'), b(255, '2');
  MemorySink out;
  WriteEntryRecord(out, t, n, a, b);
  // Each field is a length byte of FF and then 255 bytes, after the A2 1C type word: 2 + 4 × 256 =
  // 1026 bytes.
  EXPECT_EQ(out.bytes(), Hex("A2 1C FF") + t + Hex("FF") + n + Hex("FF") + a + Hex("FF") + b);
}

TEST(PhonebookWriter, HeaderOfElevenRecords) {
  MemorySink out;
  WriteCollectionHeader(out, 11);
  // After the D3 14 type word comes the count 11, little-endian, then 14 00, which is 20, the
  // CollectionLimit of 11.
  EXPECT_EQ(ToHex(out.bytes()), "D3 14 0B 00 14 00 0A 00");
}

TEST(ShortString, ReadsEmptyAndFullLengthStrings) {
  std::string full(255, '\xFF');
  // Bytes of 0xFF cover the top of both the length range and the byte values.
  std::string bytes = Hex("00 FF") + full;
  MemorySource source(bytes);
  ByteReader in(source);
  ShortString text;
  ASSERT_TRUE(ReadShortString(in, text));
  EXPECT_EQ(text.length, 0);
  ASSERT_TRUE(ReadShortString(in, text));
  EXPECT_EQ(text.Bytes(), full);
  // 1 length byte for the empty string, then 1 + 255 for the full one.
  EXPECT_EQ(in.position(), 257u);
}

TEST(ShortString, ValueStopsAtTheFirstZeroByte) {
  std::string bytes = Hex("05 'ab' 00 'cd'");
  MemorySource source(bytes);
  ByteReader in(source);
  ShortString text;
  ASSERT_TRUE(ReadShortString(in, text));
  // The length counts all five bytes read, the zero and the text after it included.
  EXPECT_EQ(text.length, 5);
  EXPECT_EQ(text.Value(), "ab");
}

TEST(ShortString, ATruncatedStringIsReportedAndLeftEmpty) {
  std::string bytes = Hex("FF 'only a few'");
  MemorySource source(bytes);
  ByteReader in(source);
  ShortString text;
  // The length byte promises 255 bytes and fewer follow.
  EXPECT_FALSE(ReadShortString(in, text));
  EXPECT_EQ(text.Value(), "");
}

TEST(EntryCollectionHeader, AZeroTypeWordIsAnAbsentCollection) {
  std::string bytes = Hex("00 00 8A 20");
  MemorySource source(bytes);
  ByteReader in(source);
  CollectionHeader header;
  bool present = true;
  ASSERT_TRUE(ReadEntryCollectionHeader(in, header, present));
  EXPECT_FALSE(present);
  EXPECT_EQ(header.count, 0);
  // The 8A 20 after the absent collection's type word must be left for the next read.
  EXPECT_EQ(in.position(), 2u);  // nothing read beyond the type word
}

TEST(EntryCollectionHeader, ACountWithTheTopBitSetIsNegative) {
  std::string bytes = Hex("D3 14 00 80 0A 00 0A 00");
  MemorySource source(bytes);
  ByteReader in(source);
  CollectionHeader header;
  bool present = false;
  ASSERT_TRUE(ReadEntryCollectionHeader(in, header, present));
  EXPECT_TRUE(present);
  // Count bytes 00 80 are 0x8000 little-endian, read as int16, and the reader still reports
  // success.
  EXPECT_EQ(header.count, -32768);
}

// An entry record read where it lies: every cut short of its end gives 0,
// the whole record its size and views of its texts.
TEST(ParseEntryRecord, WholeRecordsOnly) {
  MemorySink sink;
  // field1 holds a zero byte, so the parsed view must keep all 3 bytes rather than stop at the
  // zero as ShortString::Value does.
  WriteEntryRecord(sink, "12", "Bob", std::string("a\0b", 3), "");
  const std::string& record = sink.bytes();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.data());
  EntryView entry;
  for (std::size_t size = 0; size < record.size(); ++size) {
    EXPECT_EQ(ParseEntryRecord(bytes, size, entry), 0u) << size;
  }
  ASSERT_EQ(ParseEntryRecord(bytes, record.size(), entry), record.size());
  EXPECT_EQ(entry.t_field, "12");
  EXPECT_EQ(entry.name, "Bob");
  EXPECT_EQ(entry.field1, std::string_view("a\0b", 3));
  EXPECT_EQ(entry.field2, "");
}

// Read from a buffer that holds more than the longest record (no length
// checked) or from one that ends with it (each checked), a record gives the
// same size and texts, from empty texts to texts of 255 bytes.
TEST(ParseEntryRecord, SameWhetherTheBufferEndsAfterItOrNot) {
  // Lengths either side of 16 and up to 255. Since the name takes 255 − length bytes, the record
  // is 262 + length bytes: 262 for 0 and 517 for 255.
  for (std::size_t length : {0u, 1u, 15u, 16u, 64u, 200u, 255u}) {
    SCOPED_TRACE(length);
    MemorySink sink;
    const std::string text(length, 'x');
    WriteEntryRecord(sink, text, std::string(255 - length, 'n'), text, "2");
    const std::string record = sink.bytes();
    // Filler of FF bytes after the record must not be taken as text, and the parse must still stop
    // at the record's own end.
    const std::string roomy = record + std::string(kMaxEntryRecordSize, '\xFF');
    EntryView checked, unchecked;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.data());
    ASSERT_EQ(ParseEntryRecord(bytes, record.size(), checked), record.size());
    ASSERT_EQ(ParseEntryRecord(reinterpret_cast<const std::uint8_t*>(roomy.data()), roomy.size(),
                               unchecked),
              record.size());
    for (auto field :
         {&EntryView::t_field, &EntryView::name, &EntryView::field1, &EntryView::field2}) {
      EXPECT_EQ(checked.*field, unchecked.*field);
    }
    EXPECT_EQ(unchecked.t_field, text);
    EXPECT_EQ(unchecked.field2, "2");
  }
}

#ifndef NDEBUG
// A text of more than 255 bytes has no length byte: a caller's mistake,
// caught where contracts are checked.
TEST(WriteEntryRecordDeathTest, TextLongerThanAShortStringIsRefused) {
  MemorySink sink;
  // Only in debug builds, where the contract check is compiled in.
  EXPECT_DEATH(WriteEntryRecord(sink, "", std::string(256, 'n'), "", ""), "");
}
#endif

}  // namespace
}  // namespace kv::phonebook
