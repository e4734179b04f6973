// Black-box tests of the notes bookvert -R writes on standard error about a
// listing's lines ("FILE:LINE:COLUMN: warning: ..."): the exact lines, and
// standard output, the status and the phone book exactly as a listing read
// without them gives (the plainly written reference compile).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bookvert_cli.h"
#include "tests/phonebook_fixtures.h"
#include "tests/support/reference_conversions.h"

namespace kv::test {
namespace {

using phonebook::CompileResult;

const std::string kWarn = "bookvert: in.lst:";
const std::string kPieces = " characters; lines are read in pieces of 254): ";

struct Case {
  const char* name;
  std::string listing;
  std::string err;
};

// The listing's note lines, each followed by standard output, status and
// phone book as the reference compiles them.
void ExpectNotes(const Case& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  WriteFile(dir / "in.lst", c.listing);
  WriteFile(dir / "out.phn", "old phone book");
  const RunResult run = Bookvert(dir, {"-R", "in.lst", "out.phn"});
  EXPECT_EQ(run.err, c.err);
  const Compiled reference = ReferenceCompile(c.listing);
  const bool ok = reference.result.status == CompileResult::Status::kOk;
  const std::string closing =
      ok ? "End of compilation. Directories [" + std::to_string(reference.result.directories) + "]"
         : phonebook::CompileErrorText(reference.result);
  EXPECT_EQ(run.out, kBookvertBanner + "Compiling in.lst to out.phn \r\n" + reference.console +
                         closing + "\r\n");
  EXPECT_EQ(run.status, ok ? 0 : 3);
  EXPECT_EQ(ToHex(ReadFile(dir / "out.phn")),
            ToHex(ok ? reference.phonebook : std::string("old phone book")));
}

const std::string k251(251, 'x');

TEST(BookvertNotes, LinesReadInPieces) {
  const Case cases[] = {
      {"a value cut, its rest dropped (it begins with a space)",
       DosLines({"D: Work", "N: " + k251 + " goes on", "T: 1"}),
       kWarn + "2:255: warning: line too long (262" + kPieces +
           "the value is cut at 251 characters, and the rest from column 255 is dropped\n"},
      {"the rest opens an entry", DosLines({"D: Work", "N: " + k251 + "N: olai called", "T: 1"}),
       kWarn + "2:255: warning: line too long (268" + kPieces +
           "the value is cut at 251 characters, and the rest from column 255 was read as a line "
           "of its own, which opened an entry\n"},
      {"the rest opens a directory", DosLines({"D: Work", "N: " + k251 + "D: Home"}),
       kWarn + "2:255: warning: line too long (261" + kPieces +
           "the value is cut at 251 characters, and the rest from column 255 was read as a line "
           "of its own, which opened a directory\n"},
      {"the rest of a comment sets field 1",
       DosLines({"D: Work", "; " + std::string(252, '-') + "1: x"}),
       kWarn + "2:255: warning: line too long (258" + kPieces +
           "the rest from column 255 was read as a line of its own, which set field 1\n"},
      {"a line of 254 characters is read whole, its LF alone in the second piece",
       DosLines({"D: Work", "N: " + k251, "T: 1"}), ""},
      {"the rest of a long comment is skipped: nothing to say",
       DosLines({"; " + std::string(252, '-') + " and more", "D: Work"}), ""},
      {"the rest of a long comment stops compiling",
       DosLines({"; " + std::string(300, '-'), "D: Work"}),
       kWarn + "1:255: error: line too long (302" + kPieces +
           "the rest from column 255 was read as a line of its own, which begins with '-', but "
           "the listing must begin with a directory line (\"D: name\")\n"},
      {"three pieces: the second opens an entry, the third sets the T field",
       DosLines({"D: Work", "N: " + k251 + "N: " + std::string(251, 'y') + "T: 9"}),
       kWarn + "2:255: warning: line too long (512" + kPieces +
           "the value is cut at 251 characters, and the rest from column 255 was read as a line "
           "of its own, which opened an entry\n" +
           kWarn + "2:509: warning: line too long (512" + kPieces +
           "the value is cut at 251 characters, and the rest from column 509 was read as a line "
           "of its own, which set the T field\n"},
      {"the rest stops compiling: the line too long is named, not the next one",
       DosLines({"D: Work", "N: " + std::string(260, 'y'), "T: 1"}),
       kWarn + "2:255: error: line too long (263" + kPieces +
           "the value is cut at 251 characters, and the rest from column 255 was read as a line "
           "of its own, which begins with 'y', but after a record's lines only a directory "
           "(\"D:\") or an entry (\"N:\") may begin\n"},
      {"the rest stops compiling in a line of three pieces",
       DosLines({"D: Work", "N: " + k251 + "z" + std::string(300, 'y')}),
       kWarn + "2:255: error: line too long (at least 508" + kPieces +
           "the value is cut at 251 characters, and the rest from column 255 was read as a line "
           "of its own, which begins with 'z', but after a record's lines only a directory "
           "(\"D:\") or an entry (\"N:\") may begin\n"},
  };
  for (const Case& c : cases) ExpectNotes(c);
}

TEST(BookvertNotes, TaggedLinesWithoutColonAndSpace) {
  const Case cases[] = {
      {"the colon forgotten", DosLines({"D: Work", "N Ivan"}),
       kWarn + "2:2: warning: the tag 'N' is not followed by \": \"; the value is read from the "
               "fourth character on all the same, and is \"van\"\n"},
      {"the space forgotten", DosLines({"D:Work"}),
       kWarn + "1:2: warning: the tag 'D' is not followed by \": \"; the value is read from the "
               "fourth character on all the same, and is \"ork\"\n"},
      {"a field line", DosLines({"D: Work", "N: Bob", "T-123"}),
       kWarn + "3:2: warning: the tag 'T' is not followed by \": \"; the value is read from the "
               "fourth character on all the same, and is \"23\"\n"},
      {"a tag alone, or with its colon, loses nothing", DosLines({"D: Work", "N: Bob", "T", "1:"}),
       ""},
  };
  for (const Case& c : cases) ExpectNotes(c);
}

TEST(BookvertNotes, SpacesAndTabsAtTheEndsOfAValue) {
  const Case cases[] = {
      {"trailing spaces", DosLines({"D: Work  ", "N: Bob"}),
       kWarn + "1:8: warning: the value ends with 2 spaces or tabs, which are kept\n"},
      {"a leading tab", DosLines({"D: Work", "N: \tBob"}),
       kWarn + "2:4: warning: the value begins with a space or tab, which is kept\n"},
      {"both ends of a T field", DosLines({"D: Work", "N: Bob", "T:  1\t"}),
       kWarn + "3:4: warning: the value begins with a space or tab, which is kept\n" + kWarn +
           "3:6: warning: the value ends with a space or tab, which is kept\n"},
      {"spaces inside a value are no matter", DosLines({"D: My Work", "N: Bob Smith"}), ""},
      {"a few are shown, the rest counted",
       DosLines({"D: a ", "N: b ", "N: c ", "N: d ", "N: e ", "N: f ", "N: g "}),
       kWarn + "1:5: warning: the value ends with a space or tab, which is kept\n" + kWarn +
           "2:5: warning: the value ends with a space or tab, which is kept\n" + kWarn +
           "3:5: warning: the value ends with a space or tab, which is kept\n" + kWarn +
           "4:5: warning: the value ends with a space or tab, which is kept\n" + kWarn +
           "5:5: warning: the value ends with a space or tab, which is kept\n" +
           "bookvert: in.lst: warning: 2 more values with spaces or tabs at an end\n"},
  };
  for (const Case& c : cases) ExpectNotes(c);
}

TEST(BookvertNotes, LinesThatEndWithCrAlone) {
  const std::string note =
      kWarn +
      "1: warning: the lines end with CR alone, and CR bytes are dropped: the listing is "
      "read as one line; save it with CR LF or LF line ends\n";
  const Case cases[] = {
      {"one directory named after the whole file", "D: Work\rN: Bob\rT: 1\r", note},
      {"CR LF", DosLines({"D: Work", "N: Bob"}), ""},
      {"a stray CR in a listing with LF", "D: Wo\rrk\nN: Bob\n", ""},
  };
  for (const Case& c : cases) ExpectNotes(c);
}

TEST(BookvertNotes, ErrorsBesideTheConsoleLine) {
  const Case cases[] = {
      {"no directory first", DosLines({"N: Bob"}),
       kWarn + "1:1: error: the line begins with 'N', but the listing must begin with a "
               "directory line (\"D: name\")\n"},
      {"a D line without its colon", DosLines({"D: Work", "Dx Home"}),
       kWarn + "2:1: error: the line begins with 'D' but not with \"D:\", which a directory line "
               "needs\n"},
      {"a T line after a directory", DosLines({"D: Work", "T: 1"}),
       kWarn + "2:1: error: the line is a T line after a directory's lines: only an entry "
               "(\"N: name\") has a T field\n"},
      {"a tag in lower case", DosLines({"D: Work", "N: Bob", "", "n: Ann"}),
       kWarn + "4:1: error: the line begins with 'n', but after a record's lines only a "
               "directory (\"D:\") or an entry (\"N:\") may begin (tags are upper case)\n"},
      {"only comments", DosLines({"; one", "; two"}),
       kWarn + "3: error: the listing holds no directory line (\"D: name\")\n"},
      {"empty", "", kWarn + "1: error: the listing holds no directory line (\"D: name\")\n"},
  };
  for (const Case& c : cases) ExpectNotes(c);
}

}  // namespace
}  // namespace kv::test
