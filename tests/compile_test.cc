#include "phonebook/compile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "phonebook/listing_reader.h"
#include "tests/phonebook_fixtures.h"
#include "tests/phonebook_runs.h"
#include "tests/support/through_buffers.h"

namespace kv::phonebook {
namespace {

using test::DosLines;
using test::Hex;
using test::ToHex;

using Output = test::Compiled;

// Compiles in short reads that cut lines mid-way and in large ones, where
// lines are read in place; both must give the same result, and what the
// reference gives.
Output CompileText(std::string_view listing) { return test::CompileAsTheReference(listing); }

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

// A small listing with a line of every kind the compiler tells apart, and
// the line ends and bytes the reader treats apart.
std::string HostileListing() {
  std::string text = "; comment\r\nD: Dir\r\n";
  text += "1: one\r\r\n";   // CR CR LF
  text += "\r\r\r\n";       // a line of CR bytes only
  text += " N: skipped\n";  // LF alone
  text += "N: b\rob\r\n";   // a CR inside the line
  text += "T: 12";
  text += '\0';  // a zero byte ends the value
  text += "34\r\n";
  text += "2: " + std::string(251, 'v') + ";rest\r\n";  // two pieces, the second a comment
  text += "\nD:xE\r\nNx\r\nT: 9";  // "D:" and any third byte; no line end at the end
  return text;
}

TEST(Compile, EveryTruncationCompilesAsTheReference) {
  const std::string listing = HostileListing();
  Output whole = CompileText(listing);
  ASSERT_EQ(whole.result.status, CompileResult::Status::kOk);
  EXPECT_EQ(whole.console, ">Dir [2]\r\n>E [2]\r\n");
  for (std::size_t size = 0; size < listing.size(); ++size) {
    SCOPED_TRACE(size);
    (void)CompileText(std::string_view(listing).substr(0, size));
  }
}

// Every byte overwritten in turn with bytes that end lines or the text, cut
// values, or turn a line into a comment, a skipped line or another tag.
TEST(Compile, EveryByteOverwrittenCompilesAsTheReference) {
  const std::string listing = HostileListing();
  for (std::size_t at = 0; at < listing.size(); ++at) {
    for (char byte : {'\0', '\n', '\r', '\x1A', ' ', ';', 'D', 'N', 'T', '1', ':'}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " as " + ToHex({&byte, 1}));
      std::string damaged = listing;
      damaged[at] = byte;
      (void)CompileText(damaged);
    }
  }
}

// Listings made of the lines the compiler tells apart, with values dense in
// the bytes the reader treats apart, lines around the length of a read (a
// piece of 254 bytes) and far past it, CR bytes that do not count towards
// it, lines of CR bytes only, and every kind of line end. A tidy listing
// keeps to lines that compile (most of the time: a lone CR joins two lines);
// the others take any line at all, so that most of them fail somewhere.
class ListingGenerator {
 public:
  explicit ListingGenerator(unsigned seed) : random_(seed) {}

  std::string Next() {
    tidy_ = Chance(50);
    in_entry_ = false;
    // Most begin with a directory, so that the others fail further on.
    std::string text = tidy_ || Chance(80) ? "D: " + Value() + End() : "";
    for (int n = Uniform(0, 20); n > 0; --n) text += Line() + End();
    if (Chance(30)) text += Line();  // a last line without its end
    return text;
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&choices)[N]) {
    return choices[static_cast<std::size_t>(Uniform(0, static_cast<int>(N) - 1))];
  }

  std::string Line() {
    static const char* const kTidy[] = {
        "D: ", "N: ", "N: ", "N", "1: ", "2: ", "T: ", "T: ", "; ", "", " Nx: ", "\r\r\r"};
    static const char* const kAny[] = {"D: ", "D:",  "N: ", "N",  "T: ",  "1: ", "2: ",   "Dx ",
                                       "d: ", "n: ", "t: ", "; ", " N: ", "",    "\r\r\r"};
    std::string start = tidy_ ? Pick(kTidy) : Pick(kAny);
    if (start[0] == 'D') in_entry_ = false;
    if (start[0] == 'N') in_entry_ = true;
    if (start == "T: " && !in_entry_) start = "2: ";  // a T line ends a directory's fields
    if (start == "\r\r\r") return start;              // a line of CR bytes only
    return start + Value();
  }

  std::string Value() {
    const int kind = Uniform(1, 100);
    if (kind <= 15) return "";
    if (kind <= 60) return Bytes(Uniform(1, 12), 8);
    if (kind <= 80) return Bytes(Uniform(1, 40), 40);
    // Around one read's length and its double: 251 bytes of value fill a
    // read of a tagged line, the LF then comes alone.
    if (tidy_) {
      std::string value = Bytes(Uniform(247, 256), 0);
      if (value.size() > 251) value[251] = Chance(50) ? ' ' : ';';  // the rest is skipped
      return value;
    }
    return Bytes(Chance(50) ? Uniform(247, 256) : Uniform(500, 512), Chance(50) ? 0 : 3);
  }

  // `length` bytes, `special` percent of them from among those the reader
  // treats apart (0x1A seldom, since it ends the text); a tidy value has no
  // LF, which would begin a line of its own.
  std::string Bytes(int length, int special) {
    static const char kSpecial[] = {'\0', '\r', '\r', '\n', ' ', ';', ':', '\xFF'};
    std::string text;
    for (int i = 0; i < length; ++i) {
      if (Uniform(1, 1000) == 1) {
        text += '\x1A';
      } else if (Uniform(1, 100) <= special) {
        const char byte = Pick(kSpecial);
        text += tidy_ && byte == '\n' ? '\r' : byte;
      } else {
        text += static_cast<char>('a' + Uniform(0, 25));
      }
    }
    return text;
  }

  std::string End() {
    static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r\r\n", "\n\r", "\r"};
    return Pick(kEnds);
  }

  std::mt19937 random_;
  bool tidy_ = false;
  bool in_entry_ = false;
};

TEST(Compile, GeneratedListingsCompileAsTheReference) {
  ListingGenerator generator(20261217);
  int compiled = 0;
  for (int round = 0; round < 600; ++round) {
    const std::string listing = generator.Next();
    SCOPED_TRACE("listing " + ToHex(listing));
    if (CompileText(listing).result.status == CompileResult::Status::kOk) ++compiled;
  }
  // Enough of both kinds to matter.
  EXPECT_GT(compiled, 100);
  EXPECT_LT(compiled, 500);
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

// The notes of one compile, as the lines for standard error.
struct NotesRun {
  std::vector<std::string> lines;
};

std::string ToDebugString(const NotesRun& run) {
  std::string text;
  for (const std::string& line : run.lines) text += line + "\n";
  return text;
}

NotesRun CompileNotes(ByteReader& in) {
  MemorySink phonebook, console;
  ListingNotes notes;
  (void)Compile(in, phonebook, console, NamesAsTheyAre(), &notes);
  return {notes.Lines("in.lst")};
}

// Lines read in place and lines copied byte by byte are noted alike: every
// note, its line and column, through short reads and whole buffers, in
// listings dense in long lines, CR bytes and odd tags.
TEST(CompileNotes, SameThroughShortReadsAndWholeBuffers) {
  const std::string v251(251, 'v');
  const std::string pieces = " characters; lines are read in pieces of 254): ";
  const std::string cut = "the value is cut at 251 characters, and the rest from column ";
  struct Case {
    std::string listing;
    std::vector<std::string> lines;
  } cases[] = {
      {DosLines({"D: Work", "N: " + v251 + "N: x", "T: 1", "N: " + v251 + " rest", "N: " + v251,
                 "1: a ", "; " + std::string(600, '-'), "N\tb"}),
       {"in.lst:2:255: warning: line too long (258" + pieces + cut +
            "255 was read as a line of its own, which opened an entry",
        "in.lst:4:255: warning: line too long (259" + pieces + cut + "255 is dropped",
        "in.lst:6:5: warning: the value ends with a space or tab, which is kept",
        "in.lst:7:255: error: line too long (at least 508" + pieces +
            "the rest from column 255 was read as a line of its own, which begins with '-', but "
            "after a record's lines only a directory (\"D:\") or an entry (\"N:\") may begin"}},
      // CR bytes are dropped wherever they stand; the columns count what is left.
      {"D: W\r\rork\r\nN: " + v251 + "\r" + "T: 1\r\nN:b\r\n",
       {"in.lst:2:255: warning: line too long (258" + pieces + cut +
            "255 was read as a line of its own, which set the T field",
        "in.lst:3:2: warning: the tag 'N' is not followed by \": \"; the value is read from the "
        "fourth character on all the same, and is \"\""}},
      // Three pieces: the second is a T field cut in its turn, the third dropped.
      {DosLines({"D: Work", "N: " + v251 + "T: 2" + std::string(260, ' ') + "2: x"}),
       {"in.lst:2:255: warning: line too long (522" + pieces + cut +
            "255 was read as a line of its own, which set the T field",
        "in.lst:2:259: warning: the value ends with 250 spaces or tabs, which are kept",
        "in.lst:2:509: warning: line too long (522" + pieces + cut + "509 is dropped"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::ThroughTinyAndLargeBuffers(c.listing, CompileNotes).lines, c.lines);
  }
}

// A writer gets each line's notes once a note of a later line comes, in the
// order Lines() gives them (warnings by column, the error last); a note
// about no line at once.
TEST(CompileNotes, WrittenLineByLine) {
  std::vector<std::string> written;
  ListingNotes notes([&written](const ListingNote& note) {
    written.push_back(ListingNotes::NoteLine("f", note));
  });
  notes.Add(NoteKind::kBlanks, 2, 9, "b");
  notes.Add(NoteKind::kError, 2, 1, "e");
  notes.Add(NoteKind::kTagSeparator, 2, 2, "s");
  notes.Add(NoteKind::kLooksUtf8, 0, 0, "u");
  EXPECT_EQ(written, std::vector<std::string>{"f: warning: u"});
  notes.Add(NoteKind::kBlanks, 3, 4, "c");
  EXPECT_EQ(written, (std::vector<std::string>{"f: warning: u", "f:2:2: warning: s",
                                               "f:2:9: warning: b", "f:2:1: error: e"}));
  notes.Flush();
  EXPECT_EQ(written.back(), "f:3:4: warning: c");
  EXPECT_EQ(notes.errors(), 1u);
  EXPECT_EQ(notes.warnings(), 4u);
  EXPECT_TRUE(notes.OmittedLines("f").empty());
}

// A line holds at most kHeldPerLine warnings for the writer; the rest are
// counted, and errors always kept.
TEST(CompileNotes, WriterHoldsABoundedLine) {
  std::size_t written = 0;
  ListingNotes notes([&written](const ListingNote&) { ++written; });
  const std::size_t over = ListingNotes::kHeldPerLine + 10;
  for (std::size_t i = 0; i < over; ++i) notes.Add(NoteKind::kBlanks, 1, i + 1, "b");
  notes.Add(NoteKind::kError, 1, 1, "e");
  notes.Flush();
  EXPECT_EQ(written, ListingNotes::kHeldPerLine + 1);
  EXPECT_EQ(notes.warnings(), over);
  EXPECT_EQ(notes.errors(), 1u);
  EXPECT_EQ(notes.OmittedLines("f"),
            std::vector<std::string>{"f: warning: 10 more values with spaces or tabs at an end"});
}

// A compile's notes, kept or written as found, are the same lines.
TEST(CompileNotes, WrittenAsKept) {
  const std::string v251(251, 'v');
  const std::string listing =
      DosLines({"D: Work ", "N: " + v251 + "N: x", "x", "T: 1", "N: " + v251 + " rest", "1 a",
                "N: b", "; " + std::string(600, '-'), "N:\tb ", "Dx", "N: c"});
  for (const bool past_errors : {false, true}) {
    SCOPED_TRACE(past_errors);
    MemorySource kept_source(listing), written_source(listing);
    ByteReader kept_in(kept_source), written_in(written_source);
    MemorySink phonebook, console;
    ListingNotes kept(ListingNotes::kAll);
    (void)Compile(kept_in, phonebook, console, NamesAsTheyAre(), &kept, past_errors);
    std::vector<std::string> written;
    ListingNotes writer([&written](const ListingNote& note) {
      written.push_back(ListingNotes::NoteLine("in.lst", note));
    });
    (void)Compile(written_in, phonebook, console, NamesAsTheyAre(), &writer, past_errors);
    writer.Flush();
    EXPECT_EQ(written, kept.Lines("in.lst"));
    EXPECT_EQ(writer.errors(), kept.errors());
    EXPECT_EQ(writer.warnings(), kept.warnings());
  }
}

// A line of more pieces than the reader keeps notes for: the first are
// noted, the rest counted, as many in all as there are pieces that changed
// something; an error after them is noted all the same.
TEST(CompileNotes, PiecesPastTheNotedAreCounted) {
  const std::size_t noted = ListingReader::kNotedPieces;
  const std::string unit = "1: " + std::string(251, 'v');  // each piece sets field 1
  std::string line = "N: " + std::string(251, 'v');
  for (std::size_t i = 0; i < noted + 40; ++i) line += unit;
  const std::string listing = DosLines({"D: Work", line + "x", "N: b"});
  struct Case {
    std::uint64_t shown_per_kind;
    std::size_t shown;
  } cases[] = {{ListingNotes::kShownPerKind, ListingNotes::kShownPerKind},
               {ListingNotes::kAll, noted}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    MemorySource source(listing);
    ByteReader in(source);
    MemorySink phonebook, console;
    ListingNotes notes(c.shown_per_kind);
    (void)Compile(in, phonebook, console, NamesAsTheyAre(), &notes, /*past_errors=*/true);
    const std::vector<std::string> lines = notes.Lines("in.lst");
    ASSERT_EQ(lines.size(), c.shown + 2);
    const std::string error =
        "in.lst:2:" + std::to_string(255 + 254 * (noted + 40)) + ": error: line too long";
    EXPECT_EQ(lines[c.shown].substr(0, error.size()), error);
    EXPECT_EQ(lines.back(), "in.lst: warning: " + std::to_string(noted + 40 - c.shown) +
                                " more parts of lines too long");
    EXPECT_EQ(notes.warnings(), noted + 40);
    EXPECT_EQ(notes.errors(), 1u);
  }
}

}  // namespace
}  // namespace kv::phonebook
