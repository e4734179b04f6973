#include "phonebook/compile.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/phonebook_fixtures.h"
#include "tests/phonebook_runs.h"
#include "tests/support/through_buffers.h"

namespace kv::phonebook {
namespace {

using test::DosLines;
using test::Hex;
using test::ToHex;

using Output = test::Compiled;

// Compiles through a tiny buffer that crosses lines mid-way and through a
// large one; both must give the same result.
Output CompileText(std::string_view listing) {
  return test::ThroughTinyAndLargeBuffers(listing, test::CompileFrom);
}

// Annotated hex of a collection header of `count` records.
std::string HeaderHex(int count) {
  int limit = count <= 0 ? 10 : (count + 9) / 10 * 10;
  char text[64];
  std::snprintf(text, sizeof text, " D3 14 %02X %02X %02X %02X 0A 00 ", count & 0xFF, count >> 8,
                limit & 0xFF, limit >> 8);
  return text;
}

const std::string kSubDirHex = " A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00 ";

// A directory record from its name, field 1 and field 2 (hex), with the
// empty password, its entry collection of the Sub-Dir entry and `entries`
// (hex of `count` entry records), and the flag byte.
std::string DirectoryHex(std::string_view strings, std::string_view entries = "", int count = 0) {
  return " 8A 20 " + std::string(strings) + " 00 " + HeaderHex(count + 1) + kSubDirHex +
         std::string(entries) + " 01 ";
}

std::string BookHex(int directories, std::string_view body) {
  return HeaderHex(directories) + std::string(body) + " 01";
}

struct GoodCase {
  const char* name;
  std::string listing;
  std::string phonebook;  // annotated hex
  std::string console;
};

// Shown by name in test listings instead of as raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class CompileGood : public testing::TestWithParam<GoodCase> {};

TEST_P(CompileGood, WritesExactly) {
  const GoodCase& c = GetParam();
  Output out = CompileText(c.listing);
  ASSERT_EQ(out.result.status, CompileResult::Status::kOk) << CompileErrorText(out.result);
  EXPECT_EQ(ToHex(out.phonebook), ToHex(Hex(c.phonebook)));
  EXPECT_EQ(out.console, c.console);
}

const std::string k251(251, 'n');

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileGood,
    testing::Values(
        GoodCase{"WorkedExample", test::WorkBobListing(),
                 BookHex(1, DirectoryHex("04 'Work' 00 00", "A2 1C 03 '123' 03 'Bob' 00 00", 1)),
                 ">Work [2]\r\n"},
        GoodCase{"ThirdByteIsAlwaysSkipped", "D:Work\r\n",
                 BookHex(1, DirectoryHex("03 'ork' 00 00")), ">ork [1]\r\n"},
        GoodCase{"EntryLinesNeedNoColon", "D: W\r\nNx Bob\r\n",
                 BookHex(1, DirectoryHex("01 'W' 00 00", "A2 1C 00 03 'Bob' 00 00", 1)),
                 ">W [2]\r\n"},
        GoodCase{"DirectoryAfterDirectory", "D: A\r\nD: B\r\n",
                 BookHex(2, DirectoryHex("01 'A' 00 00") + DirectoryHex("01 'B' 00 00")),
                 ">A [1]\r\n>B [1]\r\n"},
        GoodCase{"LaterFieldLinesReplaceEarlierOnes",
                 DosLines({"D: A", "2: two", "1: one", "1: uno", "N: b", "T: 1", "2: x", "T: 2",
                           "1: y"}),
                 BookHex(1, DirectoryHex("01 'A' 03 'uno' 03 'two'",
                                         "A2 1C 01 '2' 01 'b' 01 'y' 01 'x'", 1)),
                 ">A [2]\r\n"},
        GoodCase{"LinesOfThreeBytesOrFewerHaveNoValue", DosLines({"D:", "1:x", "N", "T: "}),
                 BookHex(1, DirectoryHex("00 00 00", "A2 1C 00 00 00 00", 1)), "> [2]\r\n"},
        GoodCase{"SkippedLinesEvenWithATagAfterTheSpace",
                 DosLines({"D: A", " N: hidden", ";N: comment", "", "N: b", " T: 9"}),
                 BookHex(1, DirectoryHex("01 'A' 00 00", "A2 1C 00 01 'b' 00 00", 1)),
                 ">A [2]\r\n"},
        GoodCase{"CrBytesAreDroppedAndEofMarkEndsTheText",
                 "D: A\r\nN: b\rc\r\n\x1AN: lost\r\nrubbish\r\n",
                 BookHex(1, DirectoryHex("01 'A' 00 00", "A2 1C 00 02 'bc' 00 00", 1)),
                 ">A [2]\r\n"},
        GoodCase{"ZeroByteEndsTheValue", std::string("D: A\0junk\r\nN: b", 15),
                 BookHex(1, DirectoryHex("01 'A' 00 00", "A2 1C 00 01 'b' 00 00", 1)),
                 ">A [2]\r\n"},
        GoodCase{
            "CodePageBytesAreCopied", "D: \x8e\xe2\xa4\r\nN: \xff\x80\r\n",
            BookHex(1, DirectoryHex("03 '\x8e\xe2\xa4' 00 00", "A2 1C 00 02 '\xff\x80' 00 00", 1)),
            ">\x8e\xe2\xa4 [2]\r\n"},
        // The rest of a 300-byte line is a line of its own, here skipped.
        GoodCase{"ValueCutAfter251Bytes", "D: A\r\nN: " + k251 + " and the rest\r\n",
                 BookHex(1, DirectoryHex("01 'A' 00 00", "A2 1C 00 FB '" + k251 + "' 00 00", 1)),
                 ">A [2]\r\n"},
        GoodCase{"LastLineWithoutLineEnd", "D: A\r\nN: b\r\nT: 123",
                 BookHex(1, DirectoryHex("01 'A' 00 00", "A2 1C 03 '123' 01 'b' 00 00", 1)),
                 ">A [2]\r\n"}),
    [](const testing::TestParamInfo<GoodCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(Compile, TwelveEntriesGiveTheLimitTwenty) {
  std::string listing = "D: A\r\n";
  std::string entries;
  for (int i = 0; i < 11; ++i) {
    listing += "N: e\r\n";
    entries += " A2 1C 00 01 'e' 00 00";
  }
  Output out = CompileText(listing);
  ASSERT_EQ(out.result.status, CompileResult::Status::kOk);
  EXPECT_EQ(ToHex(out.phonebook.substr(15, 8)), "D3 14 0C 00 14 00 0A 00");
  EXPECT_EQ(ToHex(out.phonebook),
            ToHex(Hex(BookHex(1, DirectoryHex("01 'A' 00 00", entries, 11)))));
  EXPECT_EQ(out.console, ">A [12]\r\n");
  EXPECT_EQ(out.result.directories, 1);
}

struct BadCase {
  const char* name;
  std::string listing;
  std::string console;  // before the error text
  std::string_view problem;
  std::uint64_t line;
};

// Shown by name in test listings instead of as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class CompileBad : public testing::TestWithParam<BadCase> {};

TEST_P(CompileBad, StopsAtTheFirstError) {
  const BadCase& c = GetParam();
  Output out = CompileText(c.listing);
  ASSERT_EQ(out.result.status, CompileResult::Status::kBadListing);
  EXPECT_EQ(out.console, c.console);
  EXPECT_EQ(out.result.problem, c.problem);
  EXPECT_EQ(out.result.line, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompileBad,
    testing::Values(
        BadCase{"EmptyListing", "", "", kNeedDirectory, 1},
        BadCase{"OnlyCommentsEndingWithALineEnd", "; a\r\n\r\n; b\r\n", "", kNeedDirectory, 4},
        BadCase{"OnlyCommentsLastWithoutLineEnd", "; a\r\n\r\n; b", "", kNeedDirectory, 3},
        BadCase{"DirectoryWithoutColon", "Dx Work\r\n", "", kNeedDirectory, 1},
        BadCase{"LowerCaseDirectory", "d: Work\r\n", "", kNeedDirectory, 1},
        BadCase{"EntryBeforeAnyDirectory", "; a\r\nN: Bob\r\n", "", kNeedDirectory, 2},
        BadCase{"TLineAfterADirectorysFields", "D: Work\r\n1: f\r\nT: 1\r\n", ">Work ",
                kNeedDirectoryOrEntry, 3},
        BadCase{"LowerCaseEntry", "D: W\r\n\r\n; c\r\nn: bob\r\n", ">W ", kNeedDirectoryOrEntry, 4},
        BadCase{"LowerCaseTAfterAnEntry", "D: W\r\nN: b\r\nt: 1", ">W ", kNeedDirectoryOrEntry, 3},
        BadCase{"UntaggedLine", "D: W\r\nN: b\r\nBob\r\n", ">W ", kNeedDirectoryOrEntry, 3},
        BadCase{"LaterDirectoryWithoutColon", "D: W\r\nN: b\r\nDx\r\n", ">W [2]\r\n",
                kNeedDirectory, 3},
        BadCase{"LoneD", "D: W\r\nD", ">W [1]\r\n", kNeedDirectory, 2},
        BadCase{"RestOfA300ByteLine", "D: W\r\nN: " + k251 + "xtail\r\n", ">W ",
                kNeedDirectoryOrEntry, 3}),
    [](const testing::TestParamInfo<BadCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(Compile, LineNumbersPastSixteenBits) {
  std::string listing;
  for (int i = 0; i < 70000; ++i) listing += ";\r\n";
  listing += "D: A\r\nq\r\n";
  Output out = CompileText(listing);
  ASSERT_EQ(out.result.status, CompileResult::Status::kBadListing);
  EXPECT_EQ(out.result.line, 70002u);
  EXPECT_EQ(CompileErrorText(out.result),
            "Error in line 70002: First characters must be 'D:' or 'N:'");
}

// 32767 records fit a signed 16-bit count; one more is refused instead of
// being written as a negative count that reads back as no records at all.
TEST(Compile, EntriesUpToTheLargestCount) {
  std::string listing = "D: A\r\n";
  for (int i = 0; i < 32766; ++i) listing += "N: e\r\n";
  Output out = CompileText(listing);
  ASSERT_EQ(out.result.status, CompileResult::Status::kOk);
  EXPECT_EQ(ToHex(out.phonebook.substr(15, 8)), "D3 14 FF 7F 02 80 0A 00");
  EXPECT_EQ(out.console, ">A [32767]\r\n");

  out = CompileText(listing + "; one more\r\nN: e\r\n");
  ASSERT_EQ(out.result.status, CompileResult::Status::kBadListing);
  EXPECT_EQ(out.console, ">A ");
  EXPECT_EQ(CompileErrorText(out.result), "Error in line 32769: Too many entries");
}

TEST(Compile, DirectoriesUpToTheLargestCount) {
  std::string listing;
  for (int i = 0; i < 32767; ++i) listing += "D: d\r\n";
  Output out = CompileText(listing);
  ASSERT_EQ(out.result.status, CompileResult::Status::kOk);
  EXPECT_EQ(out.result.directories, 32767);
  EXPECT_EQ(ToHex(out.phonebook.substr(0, 8)), "D3 14 FF 7F 02 80 0A 00");

  out = CompileText(listing + "D: d\r\n");
  ASSERT_EQ(out.result.status, CompileResult::Status::kBadListing);
  EXPECT_EQ(CompileErrorText(out.result), "Error in line 32768: Too many directories");
  std::string per_directory = ">d [1]\r\n";
  ASSERT_EQ(out.console.size(), 32767 * per_directory.size());
  EXPECT_EQ(out.console.substr(out.console.size() - per_directory.size()), per_directory);
}

// A failed read ends the text early; what was read is not the listing.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::string_view first) : first_(first) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    if (done_) return -1;
    done_ = true;
    return MemorySource(first_).Read(buffer, capacity);
  }
  int error() const override { return 5; }  // EIO

 private:
  std::string_view first_;
  bool done_ = false;
};

TEST(Compile, ReadFailureIsNotTheEndOfTheListing) {
  FailingSource source("D: A\r\nN: b\r\n");
  ByteReader in(source);
  MemorySink phonebook, console;
  CompileResult result = Compile(in, phonebook, console);
  EXPECT_EQ(result.status, CompileResult::Status::kReadFailed);
  EXPECT_EQ(result.error, 5);
}

}  // namespace
}  // namespace kv::phonebook
