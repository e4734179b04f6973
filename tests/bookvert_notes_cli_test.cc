// Black-box tests of the notes bookvert -R writes on standard error about a
// listing's lines ("FILE:LINE:COLUMN: warning: ..."): the exact lines, and
// standard output, the status and the phone book exactly as a listing read
// without them gives (the plainly written reference compile).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonebook/phonebook_format.h"
#include "tests/bookvert_cli.h"
#include "tests/phonebook_fixtures.h"
#include "tests/support/reference_conversions.h"

namespace kv::test {
namespace {

using phonebook::CompileResult;

// Every note on the listing starts with this prefix: the program's name and the file name, with
// line and column after it. Most expected texts below are built from it.
const std::string kWarn = "bookvert: in.lst:";
// This is the middle of every "line too long" note, between the character count and the account of
// the rest. The piece size of 254 that the note states matches the column arithmetic in the cases:
// a rest begins at column 255, and a third piece at 509.
const std::string kPieces = " characters; lines are read in pieces of 254): ";

// One listing and the exact standard error that compiling it with -R must give. The name only
// labels failures through SCOPED_TRACE.
struct Case {
  const char* name;
  std::string listing;
  std::string err;
};

// The listing's note lines, each followed by standard output, status and
// phone book as the reference compiles them.
void ExpectNotes(const Case& c) {
  // Each case runs in a fresh TempDir, so the FILE, the old phone book and the output never carry
  // over from one case to the next.
  SCOPED_TRACE(c.name);
  TempDir dir;
  WriteFile(dir / "in.lst", c.listing);
  // The output exists before the run. A compile that fails can then be checked to leave it byte
  // for byte, since the expected book on failure is this text.
  WriteFile(dir / "out.phn", "old phone book");
  const RunResult run = Bookvert(dir, {"-R", "in.lst", "out.phn"});
  EXPECT_EQ(run.err, c.err);
  // Notes only add lines on standard error. So the console lines, the closing line, the status and
  // the book must equal what the reference compile makes of the same bytes.
  const Compiled reference = ReferenceCompile(c.listing);
  const bool ok = reference.result.status == CompileResult::Status::kOk;
  // On success the closing line counts directories. On failure it is the reference's error text,
  // and the status is 3 instead of 0.
  const std::string closing =
      ok ? "End of compilation. Directories [" + std::to_string(reference.result.directories) + "]"
         : phonebook::CompileErrorText(reference.result);
  EXPECT_EQ(run.out, kBookvertBanner + "Compiling in.lst to out.phn \r\n" + reference.console +
                         closing + "\r\n");
  EXPECT_EQ(run.status, ok ? 0 : 3);
  // Both sides are compared as hex, so a mismatch in binary phone-book bytes prints readably.
  EXPECT_EQ(ToHex(ReadFile(dir / "out.phn")),
            ToHex(ok ? reference.phonebook : std::string("old phone book")));
}

// "N: " plus these 251 characters makes 254, exactly one piece. Whatever follows on the same line
// therefore begins at column 255.
const std::string k251(251, 'x');

TEST(BookvertNotes, LinesReadInPieces) {
  // Worked lengths, each counted from "N: " plus k251 (254): " goes on" gives 262, "N: olai
  // called" 268 and "D: Home" 261. The three-piece line is 254+254+4 = 512, with its third piece
  // at column 509. With "z" and 300 'y' the line is 555, but compiling stops at the error and has
  // seen only two pieces, hence "at least 508". The check case further down reads on and says 555.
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
  // Each case compiles on its own, so one failing case does not hide the others.
  for (const Case& c : cases) ExpectNotes(c);
}

// The value is taken from the fourth character whatever the second and third hold. "N Ivan" gives
// "van" and "T-123" gives "23". The note's column 2 is where ": " was expected. A bare "T" or "1:"
// has no fourth character to lose, so it gets no note.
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

// The columns are 1-based on the line. In "D: Work  " the first trailing blank is at column 8, and
// the note counts 2. In "T:  1\t" the leading blank is at column 4 and the trailing tab at column
// 6. When compiling, five notes of this kind are shown and the rest are summed in one line: 7
// values, 5 shown, "2 more".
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

// A line typed in UTF-8 into a listing of code-page bytes: a note on each
// such line, at its first byte beyond ASCII, whatever the rest of the file
// holds; code-page text, even where some of its bytes could start UTF-8,
// gets none.
TEST(BookvertNotes, LinesThatHoldUtf8) {
  // This is the text shared by every UTF-8 note. The column is the first byte beyond ASCII: column
  // 4 after "D: " and column 7 after "T: +7 ".
  const std::string utf8_line =
      "warning: the line holds UTF-8, which is read as code-page bytes: retype it in the phone "
      "book's code page, or, if the whole listing is UTF-8, compile it with --charset=UTF-8\n";
  // A code-page line stands in every listing, so each note is shown to follow the single line that
  // holds UTF-8, not the file as a whole.
  const std::string family866 = Hex("91 A5 AC EC EF");                             // Семья
  const std::string neighbours_utf8 = Hex("D0 A1 D0 BE D1 81 D0 B5 D0 B4 D0 B8");  // Соседи
  // Where the colon is followed at once by the bytes, two notes come on one line. The tag note is
  // at column 2, and the UTF-8 note is at column 3, where the first byte beyond ASCII sits.
  const Case cases[] = {
      {"one directory typed in UTF-8",
       DosLines({"D: " + family866, "N: Bob", "D: " + neighbours_utf8, "N: Ann"}),
       kWarn + "3:4: " + utf8_line},
      {"after ASCII in the value, in an entry's T field",
       DosLines({"D: " + family866, "N: Bob", "T: +7 " + neighbours_utf8}),
       kWarn + "3:7: " + utf8_line},
      // The value, from the fourth byte, is shown as code page 866 bytes.
      {"right after the colon", DosLines({"D: " + family866, "N: Bob", "T:" + neighbours_utf8}),
       kWarn +
           "3:2: warning: the tag 'T' is not followed by \": \"; the value is read from the "
           "fourth character on all the same, and is \"" +
           Hex("D0 B1 E2 95 A8 E2 95 9B E2 95 A4 D0 91 E2 95 A8 E2 95 A1 E2 95 A8 E2 94 A4 E2 "
               "95 A8 E2 95 95") +
           "\"\n" + kWarn + "3:3: " + utf8_line},
      // Sequences of two, three and four bytes, each right after another.
      {"a first character of each length",
       DosLines({"D: " + family866, "N: Bob", "1: " + Hex("C3 A9 E2 82 AC"),
                 "2: " + Hex("E2 82 AC F0 9F 98 80 C3 A9"), "T: " + Hex("F0 9F 98 80 41")}),
       kWarn + "3:4: " + utf8_line + kWarn + "4:4: " + utf8_line + kWarn + "5:4: " + utf8_line},
      {"code-page text alone", DosLines({"D: " + family866, "N: " + Hex("88 A2 A0 AD")}), ""},
      // E0 A0 A4 A0 would be "раде": a whole sequence, and one byte more
      // that could only continue it.
      {"a UTF-8-like word one byte too long", DosLines({"D: " + Hex("E0 A0 A4 A0")}), ""},
      // E0 A0 A4 is "рад" in code page 866, and valid UTF-8 too; the line
      // holds other code-page letters as well.
      {"code-page text with a UTF-8-like word",
       DosLines({"D: " + family866 + " " + Hex("E0 A0 A4")}), ""},
  };
  for (const Case& c : cases) {
    // On Windows the value's bytes follow the console's code page, not the
    // locale: the case after the colon is for the locale's road.
    if (TargetIsWindows() && c.err.find("not followed by") != std::string::npos) continue;
    // The remaining cases carry no value text that depends on the console, so they run on every
    // platform.
    ExpectNotes(c);
  }
}

TEST(BookvertNotes, LinesThatEndWithCrAlone) {
  const std::string note =
      kWarn +
      "1: warning: the lines end with CR alone, and CR bytes are dropped: the listing is "
      "read as one line; save it with CR LF or LF line ends\n";
  // A CR inside a listing whose lines end with LF is dropped with no note. Only a file with CR
  // alone as line ends gets one.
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

// --check: every problem on standard error, one summary line, no file
// written, status 3 with errors, else 0 (warnings alone pass).
struct CheckCase {
  // Labels the case in SCOPED_TRACE.
  const char* name;
  // Put before the file name, so the order of options between cases can differ, as "-R --check"
  // shows.
  std::vector<std::string> args;  // before the file's name
  std::string input;
  std::string err;
  // Only the summary varies: the banner and the "Checking FILE" line are fixed by ExpectCheck.
  std::string summary;  // the last line of standard output
  // 3 when any error is reported, else 0, warnings included.
  int status;
};

// Runs one check and asserts the whole outcome: the exact standard error, the banner and summary,
// the status, and that the directory still holds only the input, unchanged.
void ExpectCheck(const CheckCase& c, const std::string& file) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  WriteFile(dir / file, c.input);
  std::vector<std::string> args = c.args;
  args.push_back(file);
  // Names in the notes follow the locale.
  RunOptions options;
  // A fixed UTF-8 locale makes the names quoted in the notes come out as the same bytes wherever
  // the test runs.
  options.env["LC_ALL"] = "C.UTF-8";
  const RunResult run = Bookvert(dir, args, options);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, kBookvertBanner + "Checking " + file + " \r\n" + c.summary + "\r\n");
  EXPECT_EQ(run.status, c.status);
  // A check must write nothing: no output file and no leftover beside the input.
  EXPECT_EQ(dir.List(), std::vector<std::string>{file});
  EXPECT_EQ(ReadFile(dir / file), c.input);
}

TEST(BookvertCheck, ListingsEveryProblemNoFileWritten) {
  // The note for a trailing blank, without its FILE:LINE:COLUMN prefix.
  const std::string blank = "warning: the value ends with a space or tab, which is kept\n";
  const CheckCase cases[] = {
      {"clean",
       {"--check", "-R"},
       DosLines({"D: Work", "N: Bob", "T: 1"}),
       "",
       "in.lst: nothing to report",
       0},
      {"every error, not only the first, and the warnings between",
       {"-R", "--check"},
       DosLines({"D: Work", "T: 1", "1: x", "N: Bob ", "x", "N: Ann", "Dx Home", "D: Home"}),
       kWarn +
           "2:1: error: the line is a T line after a directory's lines: only an entry (\"N: "
           "name\") has a T field\n" +
           kWarn + "4:7: " + blank + kWarn +
           "5:1: error: the line begins with 'x', but after a record's lines only a directory "
           "(\"D:\") or an entry (\"N:\") may begin\n" +
           kWarn +
           "7:1: error: the line begins with 'D' but not with \"D:\", which a directory "
           "line needs\n",
       "in.lst: 3 errors, 1 warning",
       3},
      {"an error in the rest of a long line: its line and the next counted as an editor does",
       {"--check", "-R"},
       DosLines({"D: Work", "N: " + k251 + "z" + std::string(300, 'y'), "N: Bob "}),
       kWarn + "2:255: error: line too long (555" + kPieces +
           "the value is cut at 251 characters, and the rest from column 255 was read as a line "
           "of its own, which begins with 'z', but after a record's lines only a directory "
           "(\"D:\") or an entry (\"N:\") may begin\n" +
           kWarn + "3:7: " + blank,
       "in.lst: 1 error, 1 warning",
       3},
      {"no directory before the first, then a good one",
       {"--check", "-R"},
       DosLines({"N: Bob", "T: 1", "D: Work"}),
       kWarn + "1:1: error: the line begins with 'N', but the listing must begin with a "
               "directory line (\"D: name\")\n",
       "in.lst: 1 error, 0 warnings",
       3},
      {"every warning of a kind, none left out",
       {"--check", "-R"},
       DosLines({"D: a ", "N: b ", "N: c ", "N: d ", "N: e ", "N: f ", "N: g "}),
       kWarn + "1:5: " + blank + kWarn + "2:5: " + blank + kWarn + "3:5: " + blank + kWarn +
           "4:5: " + blank + kWarn + "5:5: " + blank + kWarn + "6:5: " + blank + kWarn +
           "7:5: " + blank,
       "in.lst: 0 errors, 7 warnings",
       0},
      {"UTF-8 without --charset",
       {"--check", "-R"},
       DosLines({"D: \xD0\x98\xD0\xB2"}),
       "bookvert: in.lst: warning: looks like UTF-8, and is read as code page 866 bytes; if it "
       "is UTF-8, compile it with --charset=UTF-8\n",
       "in.lst: 0 errors, 1 warning",
       0},
      {"a line in UTF-8 in a code-page listing",
       {"--check", "-R"},
       DosLines({"D: \x91\xA5\xAC\xEC\xEF", "N: \xD0\x98\xD0\xB2", "T: 1"}),
       kWarn + "2:4: warning: the line holds UTF-8, which is read as code-page bytes: retype it "
               "in the phone book's code page, or, if the whole listing is UTF-8, compile it "
               "with --charset=UTF-8\n",
       "in.lst: 0 errors, 1 warning",
       0},
      {"every character the code page lacks, the check going on after each",
       {"--check", "-R", "--charset=UTF-8"},
       DosLines({"D: Work ", "N: Bob \xE2\x80\x94", "T: 1 ", "N: Ann \xC2\xAB\xC2\xBB"}),
       kWarn + "1:8: " + blank + kWarn +
           "2: error: character U+2014 (bytes E2 80 94) is not in code page 866\n" + kWarn +
           "3:5: " + blank + kWarn +
           "4: error: character U+00AB (bytes C2 AB) is not in code page 866\n" + kWarn +
           "4: error: character U+00BB (bytes C2 BB) is not in code page 866\n",
       "in.lst: 3 errors, 2 warnings",
       3},
      {"an error before such a character is said all the same",
       {"--check", "-R", "--charset=UTF-8"},
       DosLines({"D: Work", "x", "N: Bob \xE2\x80\x94"}),
       kWarn +
           "2:1: error: the line begins with 'x', but after a record's lines only a directory "
           "(\"D:\") or an entry (\"N:\") may begin\n" +
           kWarn + "3: error: character U+2014 (bytes E2 80 94) is not in code page 866\n",
       "in.lst: 2 errors, 0 warnings",
       3},
  };
  // All of these inputs are listings, read under the same name that kWarn carries.
  for (const CheckCase& c : cases) ExpectCheck(c, "in.lst");
}

// A phone book of directories given as (name, password, entries as (name,
// T field, field 1)).
struct BookEntry {
  // The order of the fields follows the parenthesised order above. Book passes them to
  // WriteEntryRecord in a different order, with the T field first.
  std::string name, t_field, field1;
};
struct BookDirectory {
  std::string name, password;
  std::vector<BookEntry> entries;
};

// The bytes are built with the program's own writers: a count of directories, then for each
// directory its record, a count of entries one above the given number, the Sub-Dir entry, the
// entries and a flag byte, with one final flag byte at the end. The counts are written as 16-bit
// values.
std::string Book(const std::vector<BookDirectory>& directories) {
  MemorySink out;
  phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(directories.size()));
  for (const BookDirectory& directory : directories) {
    phonebook::WriteDirectoryRecord(out, directory.name, "", "", directory.password);
    // The Sub-Dir entry is counted along with the given entries, hence the +1.
    phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(directory.entries.size() + 1));
    phonebook::WriteSubDirEntry(out);
    for (const BookEntry& entry : directory.entries) {
      phonebook::WriteEntryRecord(out, entry.t_field, entry.name, entry.field1, "");
    }
    phonebook::WriteFlagByte(out);
  }
  phonebook::WriteFlagByte(out);
  return out.bytes();
}

TEST(BookvertCheck, PhoneBooksEveryProblemNoFileWritten) {
  const std::string book = "bookvert: kv.phn: warning: ";
  // The reference phone book that every cut case trims.
  const std::string work_bob = WorkBobPhonebook();
  // "Cut in its header" keeps 3 bytes and the note says byte 3, so the byte named is the cut
  // file's length. The case cut by 5 bytes thus implies a 66-byte book. Only a protected directory
  // that has entries gets a note, and it counts them. Each listing-unfriendly text gets its own
  // warning: the LF in the name is shown as '?', and a name is quoted only up to its zero byte.
  // The ASCII case quotes the name in the locale's UTF-8.
  const CheckCase cases[] = {
      {"clean", {"--check"}, work_bob, "", "kv.phn: nothing to report", 0},
      {"cut short",
       {"--check"},
       work_bob.substr(0, work_bob.size() - 5),
       "bookvert: kv.phn: error: the phone book ends early, at byte 61, inside directory "
       "\"Work\"\n",
       "kv.phn: 1 error, 0 warnings",
       3},
      {"cut in its header",
       {"--check"},
       work_bob.substr(0, 3),
       "bookvert: kv.phn: error: the phone book ends early, at byte 3, inside its header\n",
       "kv.phn: 1 error, 0 warnings",
       3},
      {"a protected directory with entries; an empty one is no matter",
       {"--check"},
       Book({{"Bank", "pw", {{"Card", "1", ""}, {"Safe", "2", ""}}}, {"Old", "pw", {}}}),
       book + "directory \"Bank\" is password-protected: a listing leaves out its 2 entries, "
              "and a phone book compiled from it has the directory empty\n",
       "kv.phn: 0 errors, 1 warning",
       0},
      {"texts a listing does not carry back",
       {"--check"},
       Book({{"Wo\nrk",
              "",
              {{"Bob", "1\r2", ""},
               {"Ann", "", std::string(252, 'a')},
               {"Eve\x1A", "", ""},
               {std::string("Z\0z", 3), "", ""}}}}),
       book +
           "directory \"Wo?rk\": its name holds an LF byte, which ends its listing line: the "
           "rest is read as a line of its own\n" +
           book +
           "directory \"Wo?rk\", entry \"Bob\": the T field holds a CR byte, which "
           "compiling drops\n" +
           book +
           "directory \"Wo?rk\", entry \"Ann\": field 1 is 252 bytes long: a listing "
           "line carries back 251\n" +
           book +
           "directory \"Wo?rk\", entry \"Eve?\": its name holds a 0x1A byte, which ends "
           "a listing's text: nothing after it is read back\n" +
           book +
           "directory \"Wo?rk\", entry \"Z\": its name holds a zero byte at byte 2: a "
           "listing keeps only what comes before it\n",
       "kv.phn: 0 errors, 5 warnings",
       0},
      {"texts the character set cannot hold",
       {"--check", "--charset=ASCII"},
       Book({{"Work", "", {{"\x88\xA2\xA0\xAD", "1", ""}}}}),
       book + "directory \"Work\", entry \"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\": its name holds 88 "
              "(U+0418) of code page 866, which ASCII cannot hold\n",
       "kv.phn: 0 errors, 1 warning",
       0},
  };
  for (const CheckCase& c : cases) {
    // On Windows names follow the console's code page, not the locale.
    if (TargetIsWindows() && c.input.find('\x88') != std::string::npos) continue;
    // Every phone book here is checked under the name kv.phn, which the book prefix carries.
    ExpectCheck(c, "kv.phn");
  }
}

// Two misuses: naming an output with --check is a usage error with status 1, and a file that
// cannot be opened gives status 2. In both, the directory is left as it was.
TEST(BookvertCheck, CommandLines) {
  TempDir dir;
  WriteFile(dir / "kv.phn", WorkBobPhonebook());
  RunResult run = Bookvert(dir, {"--check", "kv.phn", "out.lst"});
  EXPECT_EQ(run.out, kBookvertBanner + kBookvertUsage);
  EXPECT_EQ(run.err, "bookvert: --check reads one file and writes none\n" + kBookvertTryHelp);
  EXPECT_EQ(run.status, 1);
  run = Bookvert(dir, {"--check", "missing.phn"});
  // The console line "Can't open" ends without CR LF, and the reason goes to standard error
  // instead.
  EXPECT_EQ(run.out, kBookvertBanner + "Checking missing.phn \r\nCan't open missing.phn");
  EXPECT_EQ(run.err, "bookvert: missing.phn: No such file or directory\n");
  EXPECT_EQ(run.status, 2);
  // Neither run may create a file, not even the out.lst that was named.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"kv.phn"});
}

}  // namespace
}  // namespace kv::test
