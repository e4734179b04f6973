// Black-box tests of Bookvert's listings in other character sets
// (--charset, --codepage), its names on a terminal, and its warnings on
// standard error: exact bytes on both streams, statuses and files.
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/charset/charset.h"
#include "phonebook/bookvert_run.h"
#include "phonebook/phonebook_format.h"
#include "tests/bookvert_cli.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

const std::string& kBookvert = BookvertPath();
const std::string& kBanner = kBookvertBanner;
const std::string& kUsage = kBookvertUsage;

// Where the refusal of a character-set name points: iconv's list, or on
// Windows the names themselves.
std::string KnownCharsets() {
  return TargetIsWindows() ? "known here: a code page number (1251, CP1251, IBM866), UTF-8, "
                             "KOI8-R, KOI8-U, ISO-8859-1 to ISO-8859-15, ASCII"
                           : "iconv -l lists those known";
}

// Code page 866 and UTF-8 spellings of the same names.
const std::string kFamily866 = Hex("91 A5 AC EC EF");                  // Семья
const std::string kFamilyUtf8 = Hex("D0 A1 D0 B5 D0 BC D1 8C D1 8F");  // Семья
const std::string kIvan866 = Hex("88 A2 A0 AD");                       // Иван
const std::string kIvanUtf8 = Hex("D0 98 D0 B2 D0 B0 D0 BD");          // Иван
const std::string kCafe437 = Hex("'Caf' 82");                          // Café
const std::string kCafeUtf8 = Hex("'Caf' C3 A9");                      // Café
const std::string kEmDash = Hex("E2 80 94");                           // —

struct Entry {
  std::string name;
  std::string t_field;
};

struct Directory {
  std::string name;
  std::string password;
  std::vector<Entry> entries;
};

// A phone book as Bookvert writes it, but with passwords where asked.
std::string Phonebook(const std::vector<Directory>& directories) {
  MemorySink out;
  phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(directories.size()));
  for (const Directory& directory : directories) {
    out.WriteWord(phonebook::kDirectoryType);
    for (const std::string& text : {directory.name, std::string(), std::string()}) {
      phonebook::WriteShortString(out, text);
    }
    phonebook::WriteShortString(out, directory.password);
    phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(directory.entries.size() + 1));
    phonebook::WriteSubDirEntry(out);
    for (const Entry& entry : directory.entries) {
      phonebook::WriteEntryRecord(out, entry.t_field, entry.name, "", "");
    }
    phonebook::WriteFlagByte(out);
  }
  phonebook::WriteFlagByte(out);
  return out.bytes();
}

// Text of a code page and the bytes it becomes in a listing's character set.
using Spellings = std::vector<std::pair<std::string, std::string>>;

// Code page 866's letters, 80 to AF and E0 to F1, each with its two bytes
// of UTF-8 (D0 90 to D0 BF, D1 80 to D1 8F, D0 81, D1 91).
Spellings LettersOf866InUtf8() {
  const std::string letters =
      "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп"
      "рстуфхцчшщъыьэюяЁё";
  Spellings spellings;
  for (std::size_t i = 0; i < letters.size() / 2; ++i) {
    const std::size_t byte = i < 48 ? 0x80 + i : 0xE0 + i - 48;
    spellings.emplace_back(std::string(1, static_cast<char>(byte)), letters.substr(2 * i, 2));
  }
  return spellings;
}

// `text` with each of its spellings' code page text replaced, in one pass;
// a byte from 80 up that none of them covers fails the test.
std::string Respell(const std::string& text, const Spellings& spellings) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    auto spelling = std::find_if(spellings.begin(), spellings.end(), [&](const auto& pair) {
      return text.compare(i, pair.first.size(), pair.first) == 0;
    });
    if (spelling != spellings.end()) {
      result += spelling->second;
      i += spelling->first.size();
      continue;
    }
    EXPECT_LT(static_cast<unsigned char>(text[i]), 0x80) << "no spelling at byte " << i;
    result += text[i++];
  }
  return result;
}

TEST(BookvertArguments, LongOptionsAnywhere) {
  struct Case {
    std::vector<const char*> args;
    bool usage;
    std::optional<std::string> charset;
    int code_page;
    std::string problem;
  } cases[] = {
      {{"--charset=UTF-8", "a", "-R"}, false, "UTF-8", 866, ""},
      {{"a", "b", "--codepage=437", "--charset=KOI8-R"}, false, "KOI8-R", 437, ""},
      {{"a", "--charset=A", "--charset=B"}, false, "B", 866, ""},  // the last one counts
      {{"a", "--codepage=65536"},
       true,
       std::nullopt,
       866,
       "--codepage=65536: not a code page number (1 to 65535)"},
      {{"--charset=", "a"},
       true,
       std::nullopt,
       866,
       "--charset=: the name of a character set is missing"},
      {{"a", "--charset"}, true, std::nullopt, 866, "option '--charset' needs '=NAME'"},
      {{"a", "--CHARSET=UTF-8"}, true, std::nullopt, 866, "unknown option '--CHARSET=UTF-8'"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"bookvert"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::string problem;
    auto options = phonebook::ParseArguments(static_cast<int>(argv.size()), argv.data(), &problem);
    EXPECT_EQ(problem, c.problem);
    ASSERT_EQ(!options, c.usage);
    if (!options) continue;
    EXPECT_EQ(options->charset.name, c.charset);
    EXPECT_EQ(options->charset.code_page, c.code_page);
  }
}

// Decompiling with --charset writes the plain listing with its text in that
// character set, spelled here byte for byte; compiling that back gives the
// phone book the plain round trip gives.
TEST(BookvertCharset, RoundTripsLikeThePlainListing) {
  const std::string kFamilyKoi8 = Hex("F3 C5 CD D8 D1");  // Семья
  const std::string kIvanKoi8 = Hex("E9 D7 C1 CE");       // Иван
  const std::string box866 = "\xC9\xCD\xBB box \xFF";
  const std::string box_utf8 = Hex("E2 95 94 E2 95 90 E2 95 97 ' box ' C2 A0");  // ╔═╗ box, NBSP
  const std::string department866 = Hex("8E E2 A4 A5 AB");                       // Отдел
  const std::string department_utf8 = Hex("D0 9E D1 82 D0 B4 D0 B5 D0 BB");
  struct Case {
    const char* name;
    std::string phonebook;
    std::vector<std::string> options;
    Spellings spellings;
    std::string err = "";  // of decompiling
  } cases[] = {
      {"code page 866, UTF-8",
       Phonebook({{kFamily866,
                   "",
                   {{kIvan866, "+7 495"},
                    {"Bob\x0A"
                     "2",
                     "1"}}},
                  {box866, "", {}}}),
       {"--charset=UTF-8"},
       {{kFamily866, kFamilyUtf8}, {kIvan866, kIvanUtf8}, {box866, box_utf8}}},
      {"code page 866, KOI8-R",
       Phonebook({{kFamily866, "", {{kIvan866, "1"}}}}),
       {"--charset=KOI8-R"},
       {{kFamily866, kFamilyKoi8}, {kIvan866, kIvanKoi8}}},
      {"code page 437, UTF-8",
       Phonebook({{kCafe437,
                   "",
                   {{"Gr\x81\xE1"
                     "e",
                     "2"}}}}),
       {"--codepage=437", "--charset=utf8"},
       {{kCafe437, kCafeUtf8}, {"\x81\xE1", Hex("C3 BC C3 9F")}}},  // üß
      {"the bundled example",
       ReadFile(std::string(KV_SOURCE_DIR) + "/examples/kv.phn"),
       {"--charset=UTF-8"},
       LettersOf866InUtf8(),
       "bookvert: warning: 1 password-protected directory is listed without entries; a phone "
       "book compiled from this listing has it empty, so keep kv.phn\n"},
      {"a large phone book",
       LargePhonebook(3, 2000),
       {"--charset=UTF-8"},
       {{department866, department_utf8}, {kIvan866, kIvanUtf8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "kv.phn", c.phonebook);
    ASSERT_EQ(Bookvert(dir, {"kv.phn", "plain.lst"}).status, 0);
    ASSERT_EQ(Bookvert(dir, {"-R", "plain.lst", "plain.phn"}).status, 0);

    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"kv.phn", "converted.lst"});
    RunResult decompiled = Bookvert(dir, args);
    EXPECT_EQ(decompiled.status, 0);
    EXPECT_EQ(decompiled.err, c.err);
    // The listing names its character set in a third comment line.
    std::string expected = Respell(ReadFile(dir / "plain.lst"), c.spellings);
    const std::string charset = c.options.back().substr(std::string("--charset=").size());
    expected.insert(expected.find("\r\n\r\n") + 2, "; charset: " + charset + "\r\n");
    EXPECT_TRUE(ReadFile(dir / "converted.lst") == expected);
    args = c.options;
    args.insert(args.end(), {"converted.lst", "converted.phn", "-R"});
    RunResult compiled = Bookvert(dir, args);
    EXPECT_EQ(compiled.status, 0);
    EXPECT_EQ(compiled.err, "");
    EXPECT_EQ(ToHex(ReadFile(dir / "converted.phn")), ToHex(ReadFile(dir / "plain.phn")));
    // Compiled without --charset, it is read in the set it names.
    args = c.options;
    args.pop_back();
    args.insert(args.end(), {"converted.lst", "named.phn", "-R"});
    compiled = Bookvert(dir, args);
    EXPECT_EQ(compiled.status, 0);
    EXPECT_EQ(compiled.err, "");
    EXPECT_EQ(ToHex(ReadFile(dir / "named.phn")), ToHex(ReadFile(dir / "plain.phn")));
    std::string plain_out = Bookvert(dir, {"-R", "plain.lst", "named.phn"}).out;
    plain_out.replace(plain_out.find("plain.lst"), 9, "converted.lst");
    EXPECT_EQ(compiled.out, plain_out);
  }
}

// The listing's rules apply to the converted bytes: a value of 251 Cyrillic
// letters is 502 bytes of UTF-8 and still one value; a byte-order mark
// before the first line is no part of it.
TEST(BookvertCharset, ListingRulesApplyToTheCodePageBytes) {
  std::string long_name866, long_name_utf8;
  for (int i = 0; i < 251; ++i) {
    long_name866 += kIvan866.substr(0, 1);
    long_name_utf8 += kIvanUtf8.substr(0, 2);
  }
  TempDir dir;
  WriteFile(dir / "in.lst",
            "\xEF\xBB\xBF" + DosLines({"D: " + kFamilyUtf8, "N: " + long_name_utf8, "T: 1"}));
  RunResult run = Bookvert(dir, {"-R", "--charset=UTF-8", "in.lst", "out.phn"});
  EXPECT_EQ(run.out, kBanner + "Compiling in.lst to out.phn \r\n>" + kFamily866 + " [2]\r\n" +
                         "End of compilation. Directories [1]\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "out.phn")),
            ToHex(Phonebook({{kFamily866, "", {{long_name866, "1"}}}})));
}

// A listing whose header names its character set is read in it without
// --charset; with another --charset it is refused before anything is
// written. The line counts only among the comments that open the listing.
TEST(BookvertCharset, AListingNamesItsCharacterSet) {
  const std::string header =
      DosLines({"; *** Korvane Phonebook ***", "; decompiled by Bookvert", "; charset: UTF-8", ""});
  const std::string utf8 = header + DosLines({"D: " + kFamilyUtf8, "N: " + kIvanUtf8});
  const std::string compiled = ToHex(Phonebook({{kFamily866, "", {{kIvan866, ""}}}}));
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> options;
    std::string err;
    int status;
    std::string phonebook;  // as hex; "": the old one stays
  } cases[] = {
      {"read in the set it names", utf8, {}, "", 0, compiled},
      {"the same set under another spelling", utf8, {"--charset=utf8"}, "", 0, compiled},
      {"another set is refused",
       utf8,
       {"--charset=KOI8-R"},
       "bookvert: in.lst:3: error: the listing names its character set UTF-8, not KOI8-R: "
       "compile it without --charset, or with --charset=UTF-8\n",
       1,
       ""},
      {"an unknown set is refused",
       DosLines({"; charset: NO-SUCH-SET", "D: Work"}),
       {},
       "bookvert: in.lst:1: error: the listing names its character set NO-SUCH-SET, which is "
       "unknown, or none that code page 866 converts to (" +
           KnownCharsets() + ")\n",
       1,
       ""},
      {"after the first directory line it is a comment like any",
       DosLines({"D: Work", "; charset: NO-SUCH-SET"}),
       {},
       "",
       0,
       ToHex(Phonebook({{"Work", "", {}}}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.lst", c.listing);
    WriteFile(dir / "kv.phn", "old phone book");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-R", "in.lst"});
    RunResult run = Bookvert(dir, args);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(ToHex(ReadFile(dir / "kv.phn")),
              c.phonebook.empty() ? ToHex("old phone book") : c.phonebook);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.lst", "kv.phn"}));
    if (c.status == 1) {
      EXPECT_EQ(run.out, kBanner + "Compiling in.lst to kv.phn \r\n");
      args = c.options;
      args.insert(args.end(), {"--check", "-R", "in.lst"});
      RunResult check = Bookvert(dir, args);
      EXPECT_EQ(check.err, c.err);
      EXPECT_EQ(check.status, 1);
    }
  }
}

// Decomposed text (a letter and a combining mark, as some editors save it)
// compiles as its composed form does.
TEST(BookvertCharset, DecomposedTextIsComposed) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string decomposed;
    std::string composed;
  } cases[] = {
      {"й and Ё in code page 866",
       {"--charset=UTF-8"},
       DosLines({"D: " + Hex("D0 98 D0 B8 CC 86"), "N: " + Hex("D0 95 CC 88 'zh'"), "T: 1"}),
       DosLines({"D: " + Hex("D0 98 D0 B9"), "N: " + Hex("D0 81 'zh'"), "T: 1"})},
      {"Café in code page 437",
       {"--charset=UTF-8", "--codepage=437"},
       DosLines({"D: " + Hex("'Cafe' CC 81")}),
       DosLines({"D: " + kCafeUtf8})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.lst", c.decomposed);
    WriteFile(dir / "composed.lst", c.composed);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-R", "composed.lst", "in.phn"});
    RunResult composed = Bookvert(dir, args);
    ASSERT_EQ(composed.status, 0);
    const std::string expected = ReadFile(dir / "in.phn");
    args = c.options;
    args.insert(args.end(), {"-R", "in.lst", "in.phn"});
    RunResult run = Bookvert(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string out = composed.out;
    out.replace(out.find("composed.lst"), 12, "in.lst");
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(ToHex(ReadFile(dir / "in.phn")), ToHex(expected));
  }
}

// Text that cannot be converted stops compiling at its line, with what it
// is; the old phone book stays and nothing else is written.
TEST(BookvertCharset, UnconvertibleListingsStopWithTheirLine) {
  struct Case {
    const char* name;
    std::string listing;
    std::string console;  // after the "Compiling" line
    std::string err;      // the same at the editor's line; notes on that line left out
  } cases[] = {
      {"a character code page 866 lacks",
       DosLines({"; comment", "D: Work", "", "N: Bob", "T: 1 " + kEmDash + " 2"}),
       ">Work [2]\r\nError in line 5: character U+2014 (bytes E2 80 94) is not in code page "
       "866\r\n",
       "bookvert: in.lst:5: error: character U+2014 (bytes E2 80 94) is not in code page 866\n"},
      {"after a line of 300 bytes, counted once",
       DosLines({"; " + std::string(298, ' '), "D: Work"}) + "N: " + kEmDash,
       ">Work [2]\r\nError in line 3: character U+2014 (bytes E2 80 94) is not in code page "
       "866\r\n",
       "bookvert: in.lst:3: error: character U+2014 (bytes E2 80 94) is not in code page 866\n"},
      {"not UTF-8", DosLines({"D: Work", "N: B\xC3(b"}),
       ">Work [2]\r\nError in line 2: byte C3 is not valid UTF-8\r\n",
       "bookvert: in.lst:2: error: byte C3 is not valid UTF-8\n"},
      {"not UTF-8 at the start",
       "\xFF\xFE"
       "D: Work\r\n",
       "Error in line 1: bytes FF FE are not valid UTF-8\r\n",
       "bookvert: in.lst:1: error: bytes FF FE are not valid UTF-8\n"},
      {"cut short at the end", DosLines({"D: Work"}) + "N: " + kEmDash.substr(0, 2),
       ">Work [2]\r\nError in line 2: bytes E2 80 are not valid UTF-8\r\n",
       "bookvert: in.lst:2: error: bytes E2 80 are not valid UTF-8\n"},
      {"a listing error comes first", DosLines({"X: Work", "D: " + kEmDash}),
       "Error in line 1: First characters must be 'D:'\r\n",
       "bookvert: in.lst:1:1: error: the line begins with 'X', but the listing must begin with a "
       "directory line (\"D: name\")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.lst", c.listing);
    WriteFile(dir / "kv.phn", "old phone book");
    RunResult run = Bookvert(dir, {"-R", "--charset=UTF-8", "in.lst"});
    EXPECT_EQ(run.out, kBanner + "Compiling in.lst to kv.phn \r\n" + c.console);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(ReadFile(dir / "kv.phn"), "old phone book");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.lst", "kv.phn"}));
  }
}

// A UTF-8 listing and a built-in page (866 here) need no converter module:
// the page's tables are built in, and iconv is opened only for what they
// cannot answer, which it names as it does for any other page (the cases
// above). The C library says what it loads under LD_DEBUG=files; where it
// says nothing (another C library), there is nothing to check.
TEST(BookvertCharset, ABuiltinPageLoadsNoConverterModule) {
  KV_SKIP_ON_WINDOWS("the C library's loader");
  TempDir dir;
  WriteFile(dir / "kv.phn", Phonebook({{kFamily866, "", {{"Bob", "1"}}}}));
  RunOptions traced;
  traced.env["LD_DEBUG"] = "files";
  RunResult decompiled = Bookvert(dir, {"--charset=UTF-8", "kv.phn", "out.lst"}, traced);
  ASSERT_EQ(decompiled.status, 0) << decompiled.err;
  if (decompiled.err.find("file=") == std::string::npos) GTEST_SKIP() << "no LD_DEBUG here";
  EXPECT_EQ(decompiled.err.find("gconv"), std::string::npos) << decompiled.err;
  RunResult compiled = Bookvert(dir, {"-R", "--charset=UTF-8", "out.lst", "again.phn"}, traced);
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err.find("gconv"), std::string::npos) << compiled.err;
  EXPECT_EQ(ReadFile(dir / "again.phn"), ReadFile(dir / "kv.phn"));
}

// A character set with shift states reads bytes by what came before them:
// the character named is the one the bytes stand for where the conversion
// stopped. In UTF-7, "+BBkEECAU-" is U+0419 U+0410 U+2014, and a '+'
// starts a run of base64 that a space cannot end.
TEST(BookvertCharset, AStatefulCharsetNamesTheCharacterWhereItStands) {
  KV_SKIP_ON_WINDOWS("the system's own UTF-7");
  if (!OpenToCodePage("UTF-7", 866)) GTEST_SKIP() << "no UTF-7 here";
  const struct {
    const char* line;
    std::string err;
  } cases[] = {
      {"N: Bob +BBkEECAU-",
       "bookvert: in.lst:2: error: character U+2014 (bytes 41 55) is not in code page 866\n"},
      {"N: Bob +IBQ-",
       "bookvert: in.lst:2: error: character U+2014 (bytes 2B 49 42 51) is not in code page "
       "866\n"},
      {"T: +7 495", "bookvert: in.lst:2: error: byte 20 is not valid UTF-7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    WriteFile(dir / "in.lst", DosLines({"D: Work", c.line}));
    RunResult run = Bookvert(dir, {"-R", "--charset=UTF-7", "in.lst", "out.phn"});
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.lst"});
  }
}

TEST(BookvertCharset, TextAfterTheEndMarkIsNotConverted) {
  TempDir dir;
  WriteFile(dir / "in.lst", DosLines({"D: Work"}) + "\x1A\xFF\xFE");
  RunResult run = Bookvert(dir, {"-R", "--charset=UTF-8", "in.lst"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

TEST(BookvertCharset, PhoneBookTextTheListingsCharsetLacksStopsDecompiling) {
  TempDir dir;
  WriteFile(dir / "kv.phn", Phonebook({{"Work", "", {{"Bob", "1"}}}, {kFamily866, "", {}}}));
  WriteFile(dir / "out.lst", "old listing");
  RunResult run = Bookvert(dir, {"kv.phn", "out.lst", "--charset=ASCII"});
  const std::string error =
      "Error in listing line 16: byte 91 of code page 866 (U+0421) cannot be written in ASCII";
  EXPECT_EQ(run.out,
            kBanner + DosLines({"Decompiling kv.phn to out.lst ", "Directories in phonebook: 2",
                                "*Work [2]", "*" + kFamily866 + " [1]", error}));
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(ReadFile(dir / "out.lst"), "old listing");
}

// Names and numbers the conversion cannot use are usage errors: the usage
// text as for any bad option, what is wrong on standard error, no file.
TEST(BookvertCharset, UnknownCharsetsAndCodePagesAreUsageErrors) {
  const std::string kKnown = KnownCharsets();
  const std::string kNoCodePage9999 = TargetIsWindows()
                                          ? "Windows has no code page 9999 installed"
                                          : "iconv -l lists those known, as CP9999 or IBM9999";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--charset=NO-SUCH-SET", "kv.phn"},
       "bookvert: --charset=NO-SUCH-SET: unknown character set, or none that code page 866 "
       "converts to (" +
           kKnown + ")\n"},
      // Conversion options are no part of a name.
      {{"--charset=ASCII//TRANSLIT", "kv.phn"},
       "bookvert: --charset=ASCII//TRANSLIT: unknown character set, or none that code page 866 "
       "converts to (" +
           kKnown + ")\n"},
      {{"-R", "in.lst", "--charset=ASCII//IGNORE"},
       "bookvert: --charset=ASCII//IGNORE: unknown character set, or none that code page 866 "
       "converts to (" +
           kKnown + ")\n"},
      {{"--charset=UTF-8/", "kv.phn"},
       "bookvert: --charset=UTF-8/: unknown character set, or none that code page 866 "
       "converts to (" +
           kKnown + ")\n"},
      {{"--charset=UTF-8//TRANSLIT,IGNORE", "kv.phn"},
       "bookvert: --charset=UTF-8//TRANSLIT,IGNORE: unknown character set, or none that code "
       "page 866 converts to (" +
           kKnown + ")\n"},
      {{"-R", "in.lst", "--codepage=9999"},
       "bookvert: --codepage=9999: unknown code page (" + kNoCodePage9999 + ")\n"},
      {{"kv.phn", "--codepage=8x6"},
       "bookvert: --codepage=8x6: not a code page number (1 to 65535)\n"},
      {{"kv.phn", "--codepage=0"}, "bookvert: --codepage=0: not a code page number (1 to 65535)\n"},
      {{"kv.phn", "--charset="}, "bookvert: --charset=: the name of a character set is missing\n"},
      {{"kv.phn", "--charset"}, "bookvert: option '--charset' needs '=NAME'\n"},
      {{"kv.phn", "--codepage", "866"}, "bookvert: option '--codepage' needs '=N'\n"},
      {{"kv.phn", "--codepages=866"}, "bookvert: unknown option '--codepages=866'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir dir;
    WriteFile(dir / "kv.phn", WorkBobPhonebook());
    WriteFile(dir / "in.lst", "D: Work\r\n");
    RunResult run = Bookvert(dir, c.args);
    EXPECT_EQ(run.out, kBanner + kUsage);
    EXPECT_EQ(run.err, c.err + kBookvertTryHelp);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.lst", "kv.phn"}));
  }
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A listing that looks like UTF-8 compiles as ever, with a hint given before
// anything is converted: the first block read is what is looked at.
TEST(BookvertCharset, WarnsOfAListingThatLooksLikeUtf8) {
  const std::string hint =
      "bookvert: warning: in.lst looks like UTF-8, and is read as code page 866 bytes; if it is "
      "UTF-8, compile it with --charset=UTF-8\n";
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {"UTF-8", DosLines({"D: " + kFamilyUtf8}), {}, hint},
      {"a byte-order mark",
       "\xEF\xBB\xBF" + DosLines({"D: Work"}),
       {},
       hint +
           "bookvert: in.lst:1:1: error: the line begins with byte EF, but the listing must begin "
           "with a directory line (\"D: name\")\n"},
      {"code page 866", DosLines({"D: " + kFamily866}), {}, ""},
      {"ASCII", DosLines({"D: Work", "N: Bob"}), {}, ""},
      {"UTF-8, named", DosLines({"D: " + kFamilyUtf8}), {"--charset=UTF-8"}, ""},
      // Not looked at before: its line's note says so.
      {"UTF-8 only after the first 64 KiB",
       DosLines({"D: Work"}) + Repeated(DosLines({"; " + std::string(68, '-')}), 1000) +
           DosLines({"N: " + kIvanUtf8}),
       {},
       "bookvert: in.lst:1002:4: warning: the line holds UTF-8, which is read as code-page bytes: "
       "retype it in the phone book's code page, or, if the whole listing is UTF-8, compile it "
       "with --charset=UTF-8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.lst", c.listing);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-R", "in.lst", "out.phn"});
    RunResult run = Bookvert(dir, args);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.listing[0] == '\xEF' ? 3 : 0);  // "\xEF\xBB\xBFD:" is no 'D:' line
  }
}

// The hint comes between the "Compiling" line and the first directory's,
// before the phone book is touched.
TEST(BookvertCharset, WarnsOfUtf8BeforeConverting) {
  KV_SKIP_ON_WINDOWS("standard output and error are joined by a POSIX shell");
  TempDir dir;
  WriteFile(dir / "in.lst", DosLines({"D: " + kFamilyUtf8}));
  RunOptions options;
  options.cwd = dir.path();
  RunResult run =
      RunProgram("/bin/sh", {"-c", "exec \"$0\" -R in.lst out.phn 2>&1", kBookvert}, options);
  EXPECT_EQ(run.out, kBanner + "Compiling in.lst to out.phn \r\n" +
                         "bookvert: warning: in.lst looks like UTF-8, and is read as code page "
                         "866 bytes; if it is UTF-8, compile it with --charset=UTF-8\n" +
                         ">" + kFamilyUtf8 + " [1]\r\nEnd of compilation. Directories [1]\r\n");
  EXPECT_EQ(run.status, 0);
}

// On a terminal the names are readable and harmless; redirected, the
// console has the phone book's bytes as ever.
TEST(BookvertConsole, NamesOnATerminalAndRedirected) {
  locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) GTEST_SKIP() << "the C.UTF-8 locale is not installed";
  ::freelocale(utf8);
  const std::string book = Phonebook({{kFamily866, "", {{kIvan866, "1"}}},
                                      {"A\x07"
                                       "B\x0C"
                                       "C\x1B[2J",
                                       "",
                                       {}},
                                      {kCafe437, "", {}}});
  struct Case {
    const char* name;
    bool terminal;
    std::string locale;
    std::vector<std::string> options;
    std::vector<std::string> names;  // as the console shows them
  } cases[] = {
      {"redirected",
       false,
       "C.UTF-8",
       {},
       {kFamily866,
        "A\x07"
        "B\x0C"
        "C\x1B[2J",
        kCafe437}},
      {"UTF-8 terminal", true, "C.UTF-8", {}, {kFamilyUtf8, "A?B?C?[2J", Hex("'Caf' D0 92")}},
      // The locale is not generated on this system, but its name says UTF-8.
      {"UTF-8 terminal without its locale",
       true,
       "xx_XX.UTF-8",
       {},
       {kFamilyUtf8, "A?B?C?[2J", Hex("'Caf' D0 92")}},
      {"UTF-8 terminal, code page 437",
       true,
       "C.UTF-8",
       {"--codepage=437"},
       {Hex("C3 A6 C3 91 C2 BC E2 88 9E E2 88 A9"), "A?B?C?[2J", kCafeUtf8}},  // æÑ¼∞∩
      {"ASCII terminal", true, "C", {}, {"?????", "A?B?C?[2J", "Caf?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Under Wine a terminal becomes a console window that Wine draws with
    // its own sequences: only the bytes through a pipe can be compared.
    if (c.terminal && TargetIsWindows()) continue;
    TempDir dir;
    WriteFile(dir / "kv.phn", book);
    RunOptions options;
    options.stdout_to_pty = c.terminal;
    options.env["LC_ALL"] = c.locale;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"kv.phn", "out.lst"});
    RunResult decompiled = Bookvert(dir, args, options);
    EXPECT_EQ(decompiled.out,
              kBanner + DosLines({"Decompiling kv.phn to out.lst ", "Directories in phonebook: 3",
                                  "*" + c.names[0] + " [2]", "*" + c.names[1] + " [1]",
                                  "*" + c.names[2] + " [1]", "End of decompilation"}));
    EXPECT_EQ(decompiled.status, 0);

    args = c.options;
    args.insert(args.end(), {"-R", "out.lst", "out.phn"});
    RunResult compiled = Bookvert(dir, args, options);
    EXPECT_EQ(compiled.out,
              kBanner + DosLines({"Compiling out.lst to out.phn ", ">" + c.names[0] + " [2]",
                                  ">" + c.names[1] + " [1]", ">" + c.names[2] + " [1]",
                                  "End of compilation. Directories [3]"}));
    EXPECT_EQ(compiled.status, 0);
  }
}

// Whatever the code page calls a control character (ESC and BEL are 27 and
// 2F in EBCDIC, C1 is 80 to 9F in ISO 8859-1) reaches a terminal as '?', and
// so does one in a file name, on standard output and standard error.
TEST(BookvertConsole, NoControlCharacterReachesATerminal) {
  KV_SKIP_ON_WINDOWS("the exact bytes on a terminal");
  locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) GTEST_SKIP() << "the C.UTF-8 locale is not installed";
  ::freelocale(utf8);
  struct Case {
    const char* code_page;
    std::string name;   // in the phone book
    std::string shown;  // on the terminal
  } cases[] = {
      {"--codepage=500", Hex("C1 27 C2 2F C3 27 4B"), "A?B?C?."},   // A ESC B BEL C ESC .
      {"--codepage=819", Hex("'A' 9B 'B' 9D 9C 'C'"), "A?B??C"},    // C1 CSI, OSC, ST
      {"--codepage=866", Hex("'A' 1B 'B' 07 9B"), "A?B?\xD0\xAB"},  // 9B is a letter here
  };
  RunOptions options;
  options.stdout_to_pty = true;
  options.env["LC_ALL"] = "C.UTF-8";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    TempDir dir;
    WriteFile(dir / "kv.phn", Phonebook({{c.name, "", {}}}));
    RunResult run = Bookvert(dir, {c.code_page, "kv.phn", "out.lst"}, options);
    EXPECT_EQ(run.out,
              kBanner + DosLines({"Decompiling kv.phn to out.lst ", "Directories in phonebook: 1",
                                  "*" + c.shown + " [1]", "End of decompilation"}));
    EXPECT_EQ(run.status, 0);
  }
  TempDir dir;
  const std::string name = "k\x1B]0;x\x07\xC2\x9B.phn";
  WriteFile(dir / name, Phonebook({{"Work", "", {}}}));
  RunResult shown = Bookvert(dir, {name, "out.lst"}, options);
  EXPECT_NE(shown.out.find(kBanner + "Decompiling k?]0;x??.phn to out.lst \r\n"), std::string::npos)
      << shown.out;
  RunOptions on_error = options;
  on_error.stdout_to_pty = false;
  on_error.stderr_to_pty = true;
  RunResult missing = Bookvert(dir, {"m\x1B[2J.phn", "out.lst"}, on_error);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "bookvert: m?[2J.phn: No such file or directory\n");
}

TEST(BookvertWarnings, ProtectedDirectoriesBeforeTheirEntriesAreLost) {
  const std::string locked = Phonebook({{"Work", "", {{"Bob", "1"}}},
                                        {"Bank", "pw", {{"Card", "1"}}},
                                        {"Doctor", "x", {{"Dr", "2"}}}});
  const std::string locked_but_empty = Phonebook({{"Bank", "pw", {}}});
  TempDir dir;
  WriteFile(dir / "locked.phn", locked);
  WriteFile(dir / "empty.phn", locked_but_empty);

  RunResult decompiled = Bookvert(dir, {"locked.phn", "locked.lst"});
  EXPECT_EQ(decompiled.status, 0);
  EXPECT_EQ(decompiled.err,
            "bookvert: warning: 2 password-protected directories are listed without entries; a "
            "phone book compiled from this listing has them empty, so keep locked.phn\n");
  EXPECT_EQ(Bookvert(dir, {"empty.phn", "empty.lst"}).err,
            "bookvert: warning: 1 password-protected directory is listed without entries; a "
            "phone book compiled from this listing has it empty, so keep empty.phn\n");

  // The old phone book is kept, though no backup was asked for.
  const std::string emptied =
      "bookvert: warning: kv.phn has 2 password-protected directories holding entries, which a "
      "listing cannot hold; it is kept as kv.phn~ (--backup=none keeps no backup)\n"
      "bookvert: warning: kv.phn had 2 password-protected directories holding entries; a "
      "listing cannot hold those, so they are now empty\n";
  struct Case {
    const char* name;
    std::optional<std::string> existing;  // kv.phn before; nullopt: none
    std::string listing;
    std::string err;
    int status;
    std::optional<long> open_files = std::nullopt;  // the limit on them
  } cases[] = {
      {"over the phone book it came from", locked, "locked.lst", emptied, 0},
      {"over a new file", std::nullopt, "locked.lst", "", 0},
      {"over one whose protected directories are empty", locked_but_empty, "locked.lst", "", 0},
      {"over a file that is no phone book", "not a phone book", "locked.lst", "", 0},
      {"a listing error keeps the phone book", locked, "bad.lst",
       "bookvert: bad.lst:1:1: error: the line begins with 'X', but the listing must begin with "
       "a directory line (\"D: name\")\n",
       3},
      // Standard streams, the listing, the directory and the temporary file:
      // the old phone book is read before they are all open.
      {"with no descriptor to spare", locked, "locked.lst", emptied, 0, 6},
  };
  WriteFile(dir / "bad.lst", "X: bad\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A POSIX limit, which Wine and the sanitizers need room in.
    if (c.open_files && (TargetIsWindows() || kSanitizedBuild)) continue;
    if (c.existing) {
      WriteFile(dir / "kv.phn", *c.existing);
    } else {
      ::unlink((dir / "kv.phn").c_str());
    }
    RunOptions options;
    options.open_file_limit = c.open_files;
    RunResult run = Bookvert(dir, {"-R", c.listing}, options);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
  }
}

// A file name in a warning is shown as the report lines show it (on Windows
// in the console's code page, not in UTF-8).
TEST(BookvertWarnings, NamesAsTheReportLinesShowThem) {
  const std::string name = "\xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0.phn";  // "книга.phn"
  TempDir dir;
  WriteFile(dir / name, Phonebook({{"Bank", "pw", {{"Card", "1"}}}}));
  RunResult run = Bookvert(dir, {name, "out.lst"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string opening = kBanner + "Decompiling ";
  const std::size_t end = run.out.find(" to out.lst ");
  ASSERT_EQ(run.out.rfind(opening, 0), 0u) << run.out;
  ASSERT_NE(end, std::string::npos) << run.out;
  const std::string shown = run.out.substr(opening.size(), end - opening.size());
  EXPECT_EQ(run.err,
            "bookvert: warning: 1 password-protected directory is listed without entries; a phone "
            "book compiled from this listing has it empty, so keep " +
                shown + "\n");
}

// A code-page listing compiled with --charset=UTF-8: the note on the bytes
// that are not UTF-8 says to drop --charset when they are the code page's
// letters; UTF-8 merely cut short gets no such hint. Standard output and
// the status are as ever.
TEST(BookvertCharset, CodePageLettersAsUtf8SayToDropTheCharset) {
  const std::string hint =
      "; read as code page 866 they are letters: if the listing is in code page 866, compile it "
      "without --charset";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string listing;
    std::string err;
  } cases[] = {
      {"compiled",
       {"--charset=UTF-8", "-R", "in.lst", "out.phn"},
       "D: " + kFamily866 + "\r\n",
       "bookvert: in.lst:1: error: bytes 91 A5 AC EC are not valid UTF-8" + hint + "\n"},
      // Checked on past them: the last letter, EF, could begin UTF-8.
      {"checked",
       {"--check", "--charset=UTF-8", "-R", "in.lst"},
       "D: " + kFamily866 + "\r\n",
       "bookvert: in.lst:1: error: bytes 91 A5 AC EC are not valid UTF-8" + hint +
           "\nbookvert: in.lst:1: error: byte EF is not valid UTF-8\n"},
      {"UTF-8 cut short",
       {"--charset=UTF-8", "-R", "in.lst", "out.phn"},
       "D: Work\r\nN: Bob \xE2\x80",
       "bookvert: in.lst:2: error: bytes E2 80 are not valid UTF-8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.lst", c.listing);
    const RunResult run = Bookvert(dir, c.args);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.lst"});
  }
}

// Names quoted in warnings and notes follow the locale, as the report does
// on a terminal, wherever standard error goes: here a pipe, under a UTF-8
// locale (with --charset=UTF-8 too) and in the C locale.
TEST(BookvertWarnings, NamesFollowTheLocaleWhereverStandardErrorGoes) {
  KV_SKIP_ON_WINDOWS("POSIX locales");
  const std::string private866 = Hex("8B A8 E7 AD AE A5");                      // Личное
  const std::string private_utf8 = Hex("D0 9B D0 B8 D1 87 D0 BD D0 BE D0 B5");  // Личное
  TempDir dir;
  WriteFile(dir / "kv.phn", Phonebook({{private866, "pw", {{"Card", "1"}}}}));
  WriteFile(dir / "odd.lst", "D:" + kFamily866 + "\r\n");  // the value is read from byte 4
  const std::string is_protected =
      "\" is password-protected: a listing leaves out its 1 entry, and a phone book compiled "
      "from it has the directory empty\n";
  const std::string odd_tag =
      "bookvert: odd.lst:1:2: warning: the tag 'D' is not followed by \": \"; the value is read "
      "from the fourth character on all the same, and is \"";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* locale;
    std::string err;
  } cases[] = {
      {"checked, UTF-8 locale",
       {"--check", "kv.phn"},
       "C.UTF-8",
       "bookvert: kv.phn: warning: directory \"" + private_utf8 + is_protected},
      {"checked with --charset=UTF-8",
       {"--check", "--charset=UTF-8", "kv.phn"},
       "C.UTF-8",
       "bookvert: kv.phn: warning: directory \"" + private_utf8 + is_protected},
      {"checked, C locale",
       {"--check", "kv.phn"},
       "C",
       "bookvert: kv.phn: warning: directory \"??????" + is_protected},
      {"compiled, UTF-8 locale",
       {"-R", "odd.lst", "odd.phn"},
       "C.UTF-8",
       odd_tag + Hex("D0 B5 D0 BC D1 8C D1 8F") + "\"\n"},  // емья
      {"compiled, C locale", {"-R", "odd.lst", "odd.phn"}, "C", odd_tag + "????\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.env["LC_ALL"] = c.locale;
    const RunResult run = Bookvert(dir, c.args, options);
    EXPECT_EQ(run.err, c.err);
  }
}

// A phone book that may be replaced but not read: what it held cannot be
// known, and the run says so instead of taking it for one without
// protected entries.
TEST(BookvertWarnings, OldPhonebookThatCannotBeCheckedIsNamed) {
  KV_SKIP_ON_WINDOWS("POSIX permissions and users");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user the phone book refuses";
  TempDir dir;
  WriteFile(dir / "locked.lst", "D: Bank\r\nN: Card\r\nT: 1\r\n");
  WriteFile(dir / "kv.phn", Phonebook({{"Bank", "pw", {{"Card", "1"}}}}), 0200);
  for (const char* name : {".", "locked.lst", "kv.phn"}) {
    ASSERT_EQ(::chown((dir / name).c_str(), 65534, 65534), 0);
  }
  RunOptions options;
  options.as_nobody = true;
  RunResult run = Bookvert(dir, {"-R", "locked.lst"}, options);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err,
            "bookvert: warning: kv.phn could not be checked for password-protected directories "
            "holding entries (Permission denied); a listing cannot hold those, so any it had are "
            "now empty\n");
}

}  // namespace
}  // namespace kv::test
