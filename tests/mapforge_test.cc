// Mapforge's conversion over bytes in memory: the framing checks, their
// order and result codes, and the pairs written for a table.
#include "xlt/mapforge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_support.h"
#include "tests/xlat_fixtures.h"

namespace kv::xlt {
namespace {

using test::Hex;
using test::IdentityTable;
using test::ToHex;
using test::XlatFile;

// Runs the checks over `bytes`; the file's size is their count unless the
// case claims another (a file that shrank while it was read).
ResultCode Check(const std::string& bytes, std::optional<std::uint64_t> claimed_size = {},
                 xlt::XlatFile* out = nullptr) {
  MemorySource source(bytes);
  ByteReader reader(source);
  xlt::XlatFile file;
  // The size passed may exceed the bytes held, so a check can meet a file that shrank after its
  // size was taken.
  ResultCode result = ReadXlatFile(reader, claimed_size.value_or(bytes.size()), file);
  // The parsed file is copied out whatever the result, so callers check the result first.
  if (out) *out = file;
  return result;
}

std::string Convert(const std::string& table) {
  xlt::XlatFile file;
  // Each table is wrapped as an XLAT file with id 866 and must parse before its pairs are written.
  EXPECT_EQ(Check(XlatFile(866, table), {}, &file), ResultCode::kSuccessful);
  MemorySink out;
  WriteXltTable(file, out);
  // Hex of the pairs, so an empty string means no code changed.
  return ToHex(out.bytes());
}

// The checks run in order: fewer than 4 bytes, then the length word against size minus 2 (06 00 62
// 03 AA BB has 6 against 4, and 02 01 reads as 258), then a table over 512 bytes, then any table
// not of 320.
TEST(XlatFraming, ResultCodeOfEachCheck) {
  struct Case {
    const char* name;
    std::string bytes;
    ResultCode expected;
  } cases[] = {
      {"empty file", "", ResultCode::kFileTooShort},
      {"three bytes", Hex("01 00 62"), ResultCode::kFileTooShort},
      {"length word 0", Hex("00 00 62 03"), ResultCode::kLengthMismatch},
      {"length word 1", Hex("01 00 62 03 00"), ResultCode::kLengthMismatch},
      {"length one too big", Hex("03 00 62 03"), ResultCode::kLengthMismatch},
      {"length one too small", Hex("01 00 62 03"), ResultCode::kLengthMismatch},
      {"length counts the whole file", Hex("06 00 62 03 AA BB"), ResultCode::kLengthMismatch},
      {"high byte of the length", Hex("02 01 62 03"), ResultCode::kLengthMismatch},
      {"empty table", Hex("02 00 62 03"), ResultCode::kNotConvertible},
      {"513-byte table", XlatFile(866, std::string(513, 'x')), ResultCode::kTableTooLong},
      {"largest table 65533", XlatFile(866, std::string(65533, 'x')), ResultCode::kTableTooLong},
      {"512-byte table", XlatFile(866, std::string(512, 'x')), ResultCode::kNotConvertible},
      {"319-byte table", XlatFile(866, IdentityTable().substr(0, 319)),
       ResultCode::kNotConvertible},
      {"321-byte table", XlatFile(866, IdentityTable() + "x"), ResultCode::kNotConvertible},
      {"320-byte table", XlatFile(866, IdentityTable()), ResultCode::kSuccessful},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(c.bytes), c.expected);
  }
}

// A file cut short at every length: with its true size it is too short or
// its length word disagrees; when it shrank after its size was taken, the
// read that meets the end names itself.
TEST(XlatFraming, TruncationSweep) {
  // 324 bytes: the length word, the table id and 320 table bytes.
  const std::string whole = XlatFile(866, IdentityTable());
  ASSERT_EQ(whole.size(), 324u);
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const std::string cut = whole.substr(0, size);
    // With its true size, a cut file of 4 bytes or more still has the word 322, which never equals
    // its size minus 2.
    EXPECT_EQ(Check(cut), size < 4 ? ResultCode::kFileTooShort : ResultCode::kLengthMismatch);
    // Claiming 324 lets the word check pass, so the first read that runs out names the failure:
    // the word below 2 bytes, the id below 4, else the table.
    EXPECT_EQ(Check(cut, whole.size()), size < 2   ? ResultCode::kLengthWordShort
                                        : size < 4 ? ResultCode::kTableIdShort
                                                   : ResultCode::kTableShort);
  }
}

TEST(XlatFraming, TableIdAndTableAreKept) {
  for (int id_value : {0, 866, 1251, 65535}) {
    // Each id fits 16 bits, so the cast keeps its value, 65535 included.
    const auto id = static_cast<std::uint16_t>(id_value);
    xlt::XlatFile file;
    ASSERT_EQ(Check(XlatFile(id, IdentityTable()), {}, &file), ResultCode::kSuccessful);
    EXPECT_EQ(file.table_id, id);
    EXPECT_EQ(file.table_length, 320u);
    // Only the first 320 bytes of the stored table are compared.
    EXPECT_EQ(std::string(file.table.begin(), file.table.begin() + 320), IdentityTable());
  }
}

TEST(WriteXltTable, IdentityGivesNoPairs) { EXPECT_EQ(Convert(IdentityTable()), ""); }

// Positions 0 to 31 stand for codes 00 to 1F and 32 to 159 for 80 to FF, so position 159 is code
// FF; positions 160 to 319 make no pair.
TEST(WriteXltTable, OnlyChangedCodesInAscendingOrder) {
  struct Case {
    const char* name;
    std::size_t position;  // in the table
    char byte;
    const char* pairs;
  } cases[] = {
      {"CR for LF", 10, '\x0D', "0A 0D"},       {"first code", 0, '\xFF', "00 FF"},
      {"last low code", 31, ' ', "1F 20"},      {"first high code", 32, 'A', "80 41"},
      {"last high code", 159, '\x00', "FF 00"}, {"unused byte", 160, 'x', ""},
      {"last unused byte", 319, 'x', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string table = IdentityTable();
    table[c.position] = c.byte;
    EXPECT_EQ(Convert(table), c.pairs);
  }
}

TEST(WriteXltTable, EveryCodeChanged) {
  std::string table = IdentityTable();
  // XOR with 40 changes every one of the 160 entries, since flipping a bit never leaves a byte
  // equal to itself.
  for (std::size_t i = 0; i < 160; ++i) table[i] = static_cast<char>(table[i] ^ 0x40);
  std::string expected;
  // The code jumps from 31 to 128, giving the 160 codes in the order the pairs are written; code
  // 80 expects C0.
  for (int code = 0; code < 256; code = code == 31 ? 128 : code + 1) {
    expected.push_back(static_cast<char>(code));
    expected.push_back(static_cast<char>(code ^ 0x40));
  }
  EXPECT_EQ(Convert(table), ToHex(expected));
}

// A read cut short gives Error reading input file; a framing or table fault gives Invalid input
// file.
TEST(ReportText, OneLinePerResultCode) {
  struct Case {
    ResultCode code;
    const char* text;
  } cases[] = {
      {ResultCode::kSuccessful, "Successful"},
      {ResultCode::kFileTooShort, "Invalid input file"},
      {ResultCode::kLengthWordShort, "Error reading input file"},
      {ResultCode::kLengthMismatch, "Invalid input file"},
      {ResultCode::kTableIdShort, "Error reading input file"},
      {ResultCode::kTableTooLong, "Invalid input file"},
      {ResultCode::kTableShort, "Error reading input file"},
      {ResultCode::kNotConvertible, "Invalid input file"},
  };
  for (const auto& c : cases) {
    // The code's number names the failing case.
    EXPECT_EQ(ReportText(c.code), c.text) << static_cast<int>(c.code);
  }
}

}  // namespace
}  // namespace kv::xlt
