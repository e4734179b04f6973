#include "phonebook/listing_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/through_buffers.h"

namespace kv::phonebook {
namespace {

using Lines = std::vector<std::pair<std::string, std::uint64_t>>;  // line, its number

struct Reading {
  Lines lines;
  std::uint64_t end_number = 0;  // the line counter once the text has ended
};

Reading ReadLines(ByteReader& in) {
  ListingReader reader(in);
  Reading out;
  while (reader.Next()) out.lines.emplace_back(std::string(reader.line()), reader.line_number());
  EXPECT_TRUE(reader.line().empty());
  out.end_number = reader.line_number();
  return out;
}

std::string ToDebugString(const Reading& reading) {
  std::string text;
  for (const auto& [line, number] : reading.lines) {
    text += std::to_string(number) + ": " + line + "\n";
  }
  return text + "end at " + std::to_string(reading.end_number);
}

// Reads in reads of 1 to 5 bytes, which cut lines mid-way, and in large ones,
// where lines are scanned a block at a time and read in place; both must
// give the same lines.
Reading ReadAll(std::string_view text) {
  return test::ThroughTinyAndLargeBuffers(text, ReadLines, 5);
}

struct Case {
  const char* name;
  std::string text;
  Lines lines;
  std::uint64_t end_number;
};

// Shown by name in test listings instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ListingReaderCase : public testing::TestWithParam<Case> {};

TEST_P(ListingReaderCase, YieldsTheSignificantLines) {
  const Case& c = GetParam();
  Reading got = ReadAll(c.text);
  EXPECT_EQ(got.lines, c.lines);
  EXPECT_EQ(got.end_number, c.end_number);
}

const std::string k251(251, 'a');

// One case to a line or two.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ListingReaderCase,
    testing::Values(
        // The read that finds nothing counts, unless the last line had no LF.
        Case{"Empty", "", {}, 1},
        Case{"CommentsAndEmptyLines", "; one\r\n\r\n;two\r\n", {}, 4},
        Case{"LastCommentWithoutLineEnd", "; one\r\n\r\n;two", {}, 3},
        Case{"LastLineWithoutLineEndIsWhole", "D: a\r\nN: bob", {{"D: a", 1}, {"N: bob", 2}}, 2},
        Case{"LinesBeginningWithASpaceAreSkipped", " D: a\r\n\tD: b\n", {{"\tD: b", 2}}, 3},
        Case{"LfAloneEndsALine", "D: a\nN: b\n", {{"D: a", 1}, {"N: b", 2}}, 3},
        Case{"EveryCrIsDropped", "\rD:\r a\rb\r\r\n\r", {{"D: ab", 1}}, 2},
        Case{"CrOnlyLineIsEmpty", "\r\r\nN: b", {{"N: b", 2}}, 2},
        Case{"EofMarkEndsTheText", "D: a\x1A\r\nN: b\r\n", {{"D: a", 1}}, 1},
        Case{"EofMarkAfterALineEnd", "D: a\r\n\x1AN: b", {{"D: a", 1}}, 2},
        Case{"ZeroByteEndsTheLinesText", std::string("D: a\0xyz\r\nN: b\0", 15),
             {{"D: a", 1}, {"N: b", 2}}, 2},
        Case{"LineOfZeroBytesIsEmpty", std::string("\0N: b\r\nN: c", 11), {{"N: c", 2}}, 2},
        Case{"BytesAbove0x7FAreText", "N: \x80\xFF\r\n", {{"N: \x80\xFF", 1}}, 2},
        // 253 bytes and the LF fit one read of 254 bytes.
        Case{"LongestLineInOneRead", "N: " + std::string(250, 'a') + "\r\nT: 1",
             {{"N: " + std::string(250, 'a'), 1}, {"T: 1", 2}}, 2},
        // 254 bytes fill a read; the LF is read, and counted, on its own.
        Case{"LfOfAFullReadIsALineOfItsOwn", "N: " + k251 + "\r\nT: 1",
             {{"N: " + k251, 1}, {"T: 1", 3}}, 3},
        Case{"CrsDoNotCountTowardsTheLength", "N: " + std::string(250, 'a') + "\r\r\r\r\nT: 1",
             {{"N: " + std::string(250, 'a'), 1}, {"T: 1", 2}}, 2},
        Case{"A300ByteLineIsReadInPieces", "N: " + k251 + std::string(46, 'b') + "\r\n",
             {{"N: " + k251, 1}, {std::string(46, 'b'), 2}}, 3},
        Case{"PiecesOfA600ByteLine", std::string(600, 'c'),
             {{std::string(254, 'c'), 1}, {std::string(254, 'c'), 2}, {std::string(92, 'c'), 3}},
             3},
        // A zero byte ends the text of its piece only; the next piece of a
        // long line is a line of its own.
        Case{"ZeroByteInALongLine", "N: x" + std::string(1, '\0') + std::string(260, 'd') + "\n",
             {{"N: x", 1}, {std::string(11, 'd'), 2}}, 3},
        Case{"PieceEndingExactlyAtTheTextsEnd", std::string(254, 'e'),
             {{std::string(254, 'e'), 1}}, 2}),
    [](const testing::TestParamInfo<Case>& param_info) {
      return std::string(param_info.param.name);
    });
// clang-format on

TEST(ListingReader, CountsPastSixteenBits) {
  std::string text;
  for (int i = 0; i < 70000; ++i) text += ";\r\n";
  text += "N: last";
  Reading got = ReadAll(text);
  EXPECT_EQ(got.lines, (Lines{{"N: last", 70001}}));
  EXPECT_EQ(got.end_number, 70001u);
}

// Short lines are read in place from a block of 64 bytes scanned once; the
// lines here begin at every offset of such a block, and their ends (LF, CR LF,
// a lone CR, a zero byte, the CR or LF alone at a block's edge) fall on every
// offset too. Reads of every size up to two blocks, which leave part of a
// block or of a line end in the buffer and refill there, must give the lines
// that large reads give.
TEST(ListingReader, ShortLinesAtEveryOffsetOfABlock) {
  const std::string kEnds[] = {"\n", "\r\n", "\r\r\n", "\rx\n", std::string("\0y\n", 3)};
  std::string text;
  for (std::size_t length = 0; length < 70; ++length) {
    for (std::size_t end = 0; end < 5; ++end) {
      text += (length % 7 == 0 ? ";" : "N") + std::string(length, static_cast<char>('a' + end));
      text += kEnds[end];
    }
  }
  text += "T: last\x1A\r\nN: after the end\r\n";
  const Reading expected = test::ReadThrough(text, test::kLargeBuffer, ReadLines);
  ASSERT_EQ(expected.lines.size(), 301u);  // 60 lengths of 70 are not comments
  EXPECT_EQ(expected.lines.back(), std::make_pair(std::string("T: last"), std::uint64_t{351}));
  for (std::size_t step = 1; step <= 128; ++step) {
    test::TrickleSource source(text, step);
    ByteReader in(source, ByteReader::kMinBufferSize);
    EXPECT_EQ(ToDebugString(ReadLines(in)), ToDebugString(expected)) << "reads of " << step;
  }
}

// Short reads leave less in the buffer than the block scanned before them;
// the lines are the same as from a file.
TEST(ListingReader, ShortReadsGiveTheLinesOfAFile) {
  std::string text;
  for (std::size_t i = 0; i < 400; ++i) {
    text += (i % 3 ? "N: " : "T: ") + std::string(i % 40, 'x') + "\r\n";
  }
  const Reading expected = test::ReadThrough(text, test::kLargeBuffer, ReadLines);
  ASSERT_EQ(expected.lines.size(), 400u);
  test::TrickleSource source(text, 97, /*varying=*/true);  // a pipe hands over what it has
  ByteReader in(source, 128);
  EXPECT_EQ(ToDebugString(ReadLines(in)), ToDebugString(expected));
}

TEST(ListingReader, WhatBeginsLikeAListing) {
  struct Start {
    std::string start;
    bool listing;
  } cases[] = {
      {"; Bookvert v1.1\r\n", true},
      {"D: Work\r\nN: Bob\r\n", true},
      {"D:", true},
      {"\xEF\xBB\xBF; charset: UTF-8\n", true},       // a byte-order mark first
      {"\r\n\r\n \t\r\n;\r\n", true},                 // blank lines first
      {"  D: Work\n", true},                          // a commented-out line is still text
      {test::Hex("D3 14 01 00 0A 00 0A 00"), false},  // a phone book's collection header
      {"", false},
      {" \r\n\n", false},
      {"N: Bob\r\n", false},  // a listing must begin with its directory
      {"d: Work\r\n", false},
      {"Dear Bob,\r\n", false},
      {"\xEF\xBB\xBF", false},
  };
  for (const Start& c : cases) {
    EXPECT_EQ(BeginsLikeListing(c.start), c.listing) << test::ToHex(c.start);
  }
}

}  // namespace
}  // namespace kv::phonebook
