// Black-box tests of the bookvert executable, both directions: exact console
// bytes, exit status, output bytes, and files left untouched when a run fails.
#include "tests/bookvert_cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "phonebook/bookvert_run.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

const std::string& kBanner = kBookvertBanner;
const std::string& kUsage = kBookvertUsage;

// Drives phonebook::ParseArguments directly, without running the program, so it checks only the
// command-line walk. An empty result means the usage text. Otherwise the parsed key, input and
// optional output must match. The cases show that the key is accepted in either case and in any
// position, that "-R" may appear twice, and that a lone "-R" with no file name gives usage.
TEST(BookvertArguments, WalkOfTheCommandLine) {
  struct Case {
    // The arguments after the program name, which the loop prepends as argv[0].
    std::vector<const char*> args;
    // True when ParseArguments must return an empty result; the other fields are then not checked.
    bool usage;
    bool reverse;
    const char* input;
    const char* output;  // nullptr: none given
  } cases[] = {
      {{}, true, false, "", nullptr},
      {{"-x"}, true, false, "", nullptr},
      {{"-"}, true, false, "", nullptr},
      {{"a", "b", "c"}, true, false, "", nullptr},
      {{"-R"}, true, false, "", nullptr},
      {{"a"}, false, false, "a", nullptr},
      {{"-R", "a", "b"}, false, true, "a", "b"},
      {{"a", "-r"}, false, true, "a", nullptr},
      {{"a", "-Rx", "b", "-R"}, false, true, "a", "b"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"bookvert"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The argument count is the vector's size cast to int, as main receives it, so argv[0]
    // "bookvert" is counted. For {"a", "-r"} that count is 3.
    auto options = phonebook::ParseArguments(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(testing::PrintToString(c.args));
    // ASSERT rather than EXPECT, so a case whose emptiness is wrong stops the test before the
    // later lines dereference options.
    ASSERT_EQ(!options, c.usage);
    if (!options) continue;
    EXPECT_EQ(options->reverse, c.reverse);
    EXPECT_EQ(options->input, c.input);
    EXPECT_EQ(options->output.has_value(), c.output != nullptr);
    if (c.output) {
      EXPECT_EQ(*options->output, c.output);
    }
  }
}

// The usage text and status 1 as ever; standard error says what was wrong
// and where to read more.
TEST(BookvertCli, UsageForBadCommandLines) {
  // One directory serves every case, because no bad command line may create a file; the check
  // after the loop proves that for all of them at once.
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  } cases[] = {
      {{}, "the phone book to decompile is missing"},
      {{"-R"}, "the listing to compile is missing"},
      {{"-x"}, "unknown option '-x'"},
      {{"-h"}, "unknown option '-h'"},
      {{"kv.phn", "-c", "UTF-8"}, "unknown option '-c'"},
      {{"--quiet", "kv.phn"}, "unknown option '--quiet'"},
      {{"-", "out.lst"}, "'-': standard input is not read; name a file"},
      {{"a", "b", "c"}, "a third file name 'c'"},
      {{"--charset", "UTF-8", "kv.phn"}, "option '--charset' needs '=NAME'"},
      {{"kv.phn", "--help"}, "option '--help' goes alone"},
      // Exporting and importing.
      {{"--export=xml", "kv.phn"},
       "--export=xml: unknown format (vcard, vcard4, csv, csv-google or csv-outlook)"},
      {{"--export", "kv.phn"}, "option '--export' needs '=FORMAT'"},
      {{"--import=vcf", "a.vcf"}, "--import=vcf: unknown format (vcard or csv)"},
      {{"--export=vcard"}, "the phone book to export is missing"},
      {{"--import=csv"}, "the file to import is missing"},
      {{"--export=vcard", "-R", "kv.phn"}, "--export goes without -R and --check"},
      {{"--import=csv", "-R", "a.csv"}, "--import goes without -R"},
      {{"--export=csv", "--check", "kv.phn"}, "--export goes without -R and --check"},
      {{"--check", "--import=csv", "a.csv", "b.lst"}, "--check reads one file and writes none"},
      {{"--input-charset=CP1251", "a.csv"}, "--input-charset goes with --import"},
      {{"--replace-unmappable", "-R", "a.lst"}, "--replace-unmappable goes with --import"},
      {{"--import=csv", "--input-charset=", "a.csv"},
       "--input-charset=: the name of a character set is missing"},
      {{"--import=csv", "--input-charset=NO-SUCH-SET", "a.csv"},
       "--input-charset=NO-SUCH-SET: unknown character set (" +
           std::string(TargetIsWindows() ? "known here: a code page number (1251, CP1251, "
                                           "IBM866), UTF-8, KOI8-R, KOI8-U, ISO-8859-1 to "
                                           "ISO-8859-15, ASCII"
                                         : "iconv -l lists those known") +
           ")"},
      {{"--export=vcard", "--import=csv", "a"}, "--export and --import go apart"},
      {{"--export=csv", "--charset=UTF-8", "kv.phn"},
       "--export writes UTF-8: --charset has no place there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult run = Bookvert(dir, c.args);
    // Whatever the fault, standard output carries exactly the banner and the usage text, so the
    // fault's wording appears only on standard error.
    EXPECT_EQ(run.out, kBanner + kUsage);
    // Standard error is always three parts: the "bookvert: " prefix, the case's own fault with a
    // newline, then the fixed pointer to --help.
    EXPECT_EQ(run.err, "bookvert: " + c.fault + "\n" + kBookvertTryHelp);
    EXPECT_EQ(run.status, 1);
  }
  // Nothing was written into the shared directory by any of the runs above.
  EXPECT_TRUE(dir.List().empty());
}

TEST(BookvertCli, DecompilesToTheDefaultListing) {
  TempDir dir;
  WriteFile(dir / "kv.phn", WorkBobPhonebook());
  RunResult run = Bookvert(dir, {"kv.phn"});
  // The report's lines end in CR LF, built by DosLines, and each header line keeps its trailing
  // space after the output name.
  EXPECT_EQ(run.out,
            kBanner + DosLines({"Decompiling kv.phn to kvphn.lst ", "Directories in phonebook: 1",
                                "*Work [2]", "End of decompilation"}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "kvphn.lst"), WorkBobListing());
  // Exactly the input and the new listing remain; a leftover temporary file would show up here.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"kv.phn", "kvphn.lst"}));
}

// Standard output as the output carries the file's bytes alone, as a
// pipeline wants them; the banner and the report go to standard error.
TEST(BookvertCli, StandardOutputAsTheOutputCarriesItAlone) {
  TempDir dir;
  WriteFile(dir / "kv.phn", WorkBobPhonebook());
  // When the output is the standard-output device, the listing bytes go there, and the banner and
  // progress report move to standard error.
  RunResult run = Bookvert(dir, {"kv.phn", StdoutDevice()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, WorkBobListing());
  EXPECT_EQ(run.err, kBanner + DosLines({"Decompiling kv.phn to " + StdoutDevice() + " ",
                                         "Directories in phonebook: 1", "*Work [2]",
                                         "End of decompilation"}));

  WriteFile(dir / "book.lst", WorkBobListing());
  // Compiling to standard output with --charset=UTF-8 must give back the same bytes as the fixture
  // phone book.
  RunResult compiled = Bookvert(dir, {"-R", "--charset=UTF-8", "book.lst", StdoutDevice()});
  EXPECT_EQ(compiled.status, 0);
  // Compared as hex text so that a mismatch in binary output prints readably.
  EXPECT_EQ(ToHex(compiled.out), ToHex(WorkBobPhonebook()));
  EXPECT_EQ(compiled.err, kBanner + DosLines({"Compiling book.lst to " + StdoutDevice() + " ",
                                              ">Work [2]", "End of compilation. Directories [1]"}));

  // A run that fails writes nothing there; its messages are on standard
  // error with the rest.
  WriteFile(dir / "cut.phn", WorkBobPhonebook().substr(0, 20));
  // A phone book cut to 20 bytes fails while the directories are read. Status 3 marks a content
  // error, and standard output stays empty rather than holding a partial listing.
  RunResult failed = Bookvert(dir, {"cut.phn", StdoutDevice()});
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, kBanner + DosLines({"Decompiling cut.phn to " + StdoutDevice() + " ",
                                            "Directories in phonebook: 1",
                                            "Error at byte 20: unexpected end of phonebook"}));

  // Any other device gets the output in one go after the console, which
  // stays on standard output.
  RunResult nowhere = Bookvert(dir, {"kv.phn", NullDevice()});
  EXPECT_EQ(nowhere.status, 0);
  EXPECT_EQ(nowhere.out, kBanner + DosLines({"Decompiling kv.phn to " + NullDevice() + " ",
                                             "Directories in phonebook: 1", "*Work [2]",
                                             "End of decompilation"}));
  EXPECT_EQ(nowhere.err, "");
}

// Windows' own rules for DOS device names: with a colon or an extension, in
// any case; one that is not there (no ninth serial or printer port) is
// refused before anything is converted.
TEST(BookvertCli, WindowsDeviceNames) {
  // Device names are checked only when the program under test is a Windows build.
  if (!TargetIsWindows()) GTEST_SKIP() << "DOS device names are Windows'";
  struct Case {
    const char* output;
    int status;
  } cases[] = {{"NUL:", 0}, {"nul:", 0}, {"Nul.lst", 0}, {"CON:", 0}, {"COM9", 2}, {"LPT9:", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TempDir dir;
    WriteFile(dir / "kv.phn", WorkBobPhonebook());
    RunResult run = Bookvert(dir, {"kv.phn", c.output});
    EXPECT_EQ(run.status, c.status) << run.err;
    // The banner and the header line that every case prints first, whatever happens next.
    const std::string opening = kBanner + "Decompiling kv.phn to " + c.output + " \r\n";
    if (c.status == 0) {
      // CON is standard output: it carries the listing alone.
      const bool console_output = std::string_view(c.output) == "CON:";
      // For CON the console report is on standard error, since standard output holds the listing;
      // for the other devices it is on standard output.
      const std::string& console = console_output ? run.err : run.out;
      EXPECT_EQ(console.substr(0, opening.size()), opening);
      EXPECT_EQ(run.out, console_output ? WorkBobListing() : console);
    } else {
      // A device that cannot be opened ends the console with "Can't open" and its name, with no CR
      // LF after it.
      EXPECT_EQ(run.out, opening + "Can't open " + c.output);
    }
    // No case may create a file in the directory, not even one named like the device.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"kv.phn"});
  }
}

// Runs that fail, in every direction, leave every file exactly as it was and
// no temporary file behind. Each case runs in a directory that holds the
// inputs and targets all the cases name, and the input of its own if it has
// one.
TEST(BookvertCli, FailuresLeaveEveryFileUntouched) {
  // The fixture phone book. The truncated copy drops its last byte, and every cut in this file
  // reports its error at the byte count it was cut to.
  const std::string whole = WorkBobPhonebook();
  const std::string truncated = whole.substr(0, whole.size() - 1);
  // A one-card vCard whose FN value holds the three bytes that the expected import error names.
  const std::string bad_card = "BEGIN:VCARD\r\nFN:a \xE2\x80\x94 b\r\nEND:VCARD\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // When set, this file is written after the shared files; it replaces one of them if the names
    // match, as "in.phn" does in the truncated case.
    const char* input_name;    // a file of the case's own, or nullptr
    std::string input;         // its bytes
    // Standard output after the banner. Some cases end without CR LF, so the exact bytes matter.
    std::string expected_out;  // console after the banner
    int status;
  } cases[] = {
      // Decompiling.
      {"missing input",
       {"missing.phn", "out.lst"},
       nullptr,
       "",
       "Decompiling missing.phn to out.lst \r\nCan't open missing.phn",
       2},
      {"truncated phone book",
       {"in.phn", "out.lst"},
       "in.phn",
       truncated,
       DosLines({"Decompiling in.phn to out.lst ", "Directories in phonebook: 1", "*Work [2]",
                 "Error at byte 65: unexpected end of phonebook"}),
       3},
      {"read-only target",
       {"in.phn", "readonly.lst"},
       nullptr,
       "",
       "Decompiling in.phn to readonly.lst \r\nCan't open readonly.lst",
       2},
      {"directory as target",
       {"in.phn", "subdir"},
       nullptr,
       "",
       "Decompiling in.phn to subdir \r\nCan't open subdir",
       2},
      {"missing directory",
       {"in.phn", "nodir/out.lst"},
       nullptr,
       "",
       "Decompiling in.phn to nodir/out.lst \r\nCan't open nodir/out.lst",
       2},
      {"same name twice",
       {"in.phn", "in.phn"},
       nullptr,
       "",
       DosLines({"Decompiling in.phn to in.phn ", "Input and output are the same file: in.phn"}),
       2},
      {"same file by another name",
       {"in.phn", "./in.phn"},
       nullptr,
       "",
       DosLines(
           {"Decompiling in.phn to ./in.phn ", "Input and output are the same file: ./in.phn"}),
       2},
      {"input is a directory",
       {"subdir", "out.lst"},
       nullptr,
       "",
       "Decompiling subdir to out.lst \r\nCan't open subdir",
       2},
      // Compiling.
      {"error in the middle",
       {"-R", "bad.lst"},
       nullptr,
       "",
       DosLines({"Compiling bad.lst to kv.phn ", ">Work [2]",
                 ">Home Error in line 9: First characters must be 'D:' or 'N:'"}),
       3},
      {"directory line without colon",
       {"-R", "nocolon.lst"},
       nullptr,
       "",
       DosLines({"Compiling nocolon.lst to kv.phn ", ">Work [1]",
                 "Error in line 2: First characters must be 'D:'"}),
       3},
      {"empty listing",
       {"-R", "empty.lst"},
       nullptr,
       "",
       DosLines(
           {"Compiling empty.lst to kv.phn ", "Error in line 1: First characters must be 'D:'"}),
       3},
      {"missing listing",
       {"-R", "missing.lst"},
       nullptr,
       "",
       "Compiling missing.lst to kv.phn \r\nCan't open missing.lst",
       2},
      {"read-only phone book",
       {"-R", "good.lst", "readonly.phn"},
       nullptr,
       "",
       "Compiling good.lst to readonly.phn \r\nCan't open readonly.phn",
       2},
      {"directory as the phone book",
       {"-R", "good.lst", "subdir"},
       nullptr,
       "",
       "Compiling good.lst to subdir \r\nCan't open subdir",
       2},
      {"listing onto itself",
       {"-R", "good.lst", "./good.lst"},
       nullptr,
       "",
       DosLines(
           {"Compiling good.lst to ./good.lst ", "Input and output are the same file: ./good.lst"}),
       2},
      // Exporting and importing.
      {"a truncated phone book exported",
       {"--export=vcard", "in", "out"},
       "in",
       whole.substr(0, 40),
       "Exporting in to out \r\nError at byte 40: unexpected end of phonebook\r\n",
       3},
      {"a character code page 866 lacks",
       {"--import=vcard", "in", "out"},
       "in",
       bad_card,
       "Importing in to out \r\nError in line 2: FN: character U+2014 (bytes E2 80 94) is not "
       "in code page 866\r\n",
       3},
      {"a CSV header of no known layout",
       {"--import=csv", "in", "out"},
       "in",
       "a,b\r\n",
       "Importing in to out \r\nError in line 1: a header of no layout bookvert reads (its own: "
       "Kind,Directory,Name,T,Field 1,Field 2; Google's, with Group Membership; Outlook's, with "
       "First Name)\r\n",
       3},
      {"exported onto its input",
       {"--export=csv", "in", "in"},
       "in",
       whole,
       "Exporting in to in \r\nInput and output are the same file: in\r\n",
       2},
      {"a missing file imported",
       {"--import=vcard", "none.vcf"},
       nullptr,
       "",
       "Importing none.vcf to none.lst \r\nCan't open none.vcf",
       2},
  };
  // The files every case finds, with their modes.
  const struct {
    // The shared files every case finds. The read-only modes make the "Can't open" target cases
    // fail on opening.
    const char* name;
    std::string bytes;
    // Permission bits passed to WriteFile, e.g. 0444 for the read-only targets.
    unsigned mode;
  } files[] = {
      {"in.phn", whole, 0644},
      {"out.lst", "old listing", 0644},
      {"out", "old", 0644},
      {"readonly.lst", "read-only listing", 0444},
      {"kv.phn", whole, 0644},
      {"readonly.phn", whole, 0444},
      {"good.lst", WorkBobListing(), 0644},
      {"bad.lst",
       DosLines({"; edited", "D: Work", "N: Bob", "T: 123", "", "D: Home", "1: family", "; phones",
                 "t: 555"}),
       0644},
      {"nocolon.lst", "D: Work\r\nD Home\r\nN: Bob\r\n", 0644},
      {"empty.lst", "", 0644},
  };
  // Each case gets a fresh directory, so a file changed by one case cannot hide a failure in
  // another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& file : files) WriteFile(dir / file.name, file.bytes, file.mode);
    if (c.input_name) WriteFile(dir / c.input_name, c.input);
    // The subdirectory is made after the files, and before the listing is taken, so that "before"
    // includes it.
    ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
    // The names present before the run; the run must neither add nor remove any, which would catch
    // temporary files and partial outputs.
    const std::vector<std::string> before = dir.List();

    RunResult run = Bookvert(dir, c.args);
    EXPECT_EQ(run.out, kBanner + c.expected_out);
    EXPECT_EQ(run.status, c.status);
    // The directory must hold the same names as before the run.
    EXPECT_EQ(dir.List(), before);
    for (const auto& file : files) {
      // A shared file that the case overwrote with its own input must still hold that input, not
      // the shared bytes.
      const bool own = c.input_name && std::string_view(c.input_name) == file.name;
      // Compared with == so that a failure prints only the file name, not the file's possibly
      // binary bytes.
      EXPECT_TRUE(ReadFile(dir / file.name) == (own ? c.input : file.bytes)) << file.name;
    }
    // An own input whose name is not among the shared files, such as "in", is checked here
    // separately.
    if (c.input_name) {
      EXPECT_TRUE(ReadFile(dir / c.input_name) == c.input) << c.input_name;
    }
  }
}

TEST(BookvertCli, ATruncatedBookGivesNoListingAtAll) {
  TempDir dir;
  // Only 3 bytes, too few even to reach the directory count, so no "Directories in phonebook" line
  // is printed.
  WriteFile(dir / "kv.phn", WorkBobPhonebook().substr(0, 3));
  RunResult run = Bookvert(dir, {"kv.phn"});
  EXPECT_EQ(run.out, kBanner + DosLines({"Decompiling kv.phn to kvphn.lst ",
                                         "Error at byte 3: unexpected end of phonebook"}));
  EXPECT_EQ(run.status, 3);
  // The failed run leaves no kvphn.lst, not even an empty or partial one.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"kv.phn"});
}

// A file given as the other kind (a listing without -R, a phone book with
// it): the run, and whether the warning that says so comes first.
struct MistakenKindCase {
  const char* name;
  std::string input;
  std::vector<std::string> args;
  // DosLines text compared after the fixed banner.
  std::string out;  // the console after the banner
  std::string err;  // after the warning, if any
  // Whether the kind warning starts standard error, before any text in err.
  bool warned;
  int status;
};

// A listing decompiled, -R forgotten: standard error says so before the run,
// which goes on as ever (here to its end at the listing's last byte).
TEST(BookvertCli, AListingWithoutTheKeyIsSaidToBeOne) {
  const std::string warning =
      "bookvert: warning: a.lst looks like a listing, not a phone book; to compile it, add -R\n";
  const MistakenKindCase cases[] = {
      {"a comment first",
       "\r\n; my book\r\n",
       {"a.lst", "out.lst"},
       // CR LF is the type word, "; " a count of 8251 directories.
       DosLines({"Decompiling a.lst to out.lst ", "Directories in phonebook: 8251",
                 "Error at byte 13: unexpected end of phonebook"}),
       "",
       true,
       3},
      // 'D' ':' is the type word, " W" a count of 22304 directories.
      {"a directory first",
       "D: Work\r\n",
       {"a.lst", "out.lst"},
       DosLines({"Decompiling a.lst to out.lst ", "Directories in phonebook: 22304",
                 "Error at byte 9: unexpected end of phonebook"}),
       "",
       true,
       3},
      {"checked as a phone book",
       "D: Work\r\n",
       {"--check", "a.lst"},
       DosLines({"Checking a.lst ", "a.lst: 1 error, 0 warnings"}),
       "bookvert: a.lst: error: the phone book ends early, at byte 9, inside directory 1 of "
       "22304\n",
       true,
       3},
      {"compiled, as it should be",
       "D: Work\r\n",
       {"-R", "a.lst", "out.phn"},
       DosLines(
           {"Compiling a.lst to out.phn ", ">Work [1]", "End of compilation. Directories [1]"}),
       "",
       false,
       0},
      {"a phone book",
       WorkBobPhonebook(),
       {"a.lst", "out.lst"},
       DosLines({"Decompiling a.lst to out.lst ", "Directories in phonebook: 1", "*Work [2]",
                 "End of decompilation"}),
       "",
       false,
       0},
  };
  // Each case writes its input as a.lst in a fresh directory, so the name alone never decides
  // which warning is printed.
  for (const MistakenKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "a.lst", c.input);
    RunResult run = Bookvert(dir, c.args);
    EXPECT_EQ(run.out, kBanner + c.out);
    EXPECT_EQ(run.err, (c.warned ? warning : "") + c.err);
    EXPECT_EQ(run.status, c.status);
  }
}

// A phone book given with -R (here the names swapped): standard error says
// so before it is read as a listing, and the run goes on as ever, to the
// listing error; the file named as the output is not touched.
TEST(BookvertCli, APhoneBookWithTheKeyIsSaidToBeOne) {
  const std::string warning =
      "bookvert: warning: new.phn looks like a phone book, not a listing; to decompile it, drop "
      "-R\n";
  // The error that the plain listing reader and --check report for a phone book read as a listing.
  // Its first byte is named in hex.
  const std::string not_a_directory_line =
      "bookvert: new.phn:1:1: error: the line begins with byte D3, but the listing must begin "
      "with a directory line (\"D: name\")\n";
  const MistakenKindCase cases[] = {
      {"the names swapped",
       WorkBobPhonebook(),
       {"-R", "new.phn", "swap.lst"},
       DosLines(
           {"Compiling new.phn to swap.lst ", "Error in line 1: First characters must be 'D:'"}),
       not_a_directory_line,
       true,
       3},
      {"in a character set",
       WorkBobPhonebook(),
       {"--charset=UTF-8", "-R", "new.phn", "swap.lst"},
       DosLines({"Compiling new.phn to swap.lst ", "Error in line 1: byte D3 is not valid UTF-8"}),
       "bookvert: new.phn:1: error: byte D3 is not valid UTF-8\n",
       true,
       3},
      {"checked as a listing",
       WorkBobPhonebook(),
       {"--check", "-R", "new.phn"},
       DosLines({"Checking new.phn ", "new.phn: 1 error, 0 warnings"}),
       not_a_directory_line,
       true,
       3},
      {"a listing",
       WorkBobListing(),
       {"-R", "new.phn", "swap.lst"},
       DosLines(
           {"Compiling new.phn to swap.lst ", ">Work [2]", "End of compilation. Directories [1]"}),
       "",
       false,
       0},
  };
  // Each case starts with new.phn holding its input and swap.lst holding a valid listing. A failed
  // compile must leave swap.lst as it was.
  for (const MistakenKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "new.phn", c.input);
    WriteFile(dir / "swap.lst", WorkBobListing());
    RunResult run = Bookvert(dir, c.args);
    EXPECT_EQ(run.out, kBanner + c.out);
    EXPECT_EQ(run.err, (c.warned ? warning : "") + c.err);
    EXPECT_EQ(run.status, c.status);
    // Only failed runs are checked, because the successful case compiles into swap.lst and
    // replaces it.
    if (c.status != 0) {
      EXPECT_EQ(ReadFile(dir / "swap.lst"), WorkBobListing());
    }
  }
}

// Compiling (-R).

TEST(BookvertCompileCli, CompilesToTheDefaultPhonebook) {
  // With -R and no output named, compiling writes kv.phn, which must match the fixture byte for
  // byte.
  TempDir dir;
  WriteFile(dir / "kvphn.lst", WorkBobListing());
  RunResult run = Bookvert(dir, {"-R", "kvphn.lst"});
  EXPECT_EQ(run.out, kBanner + DosLines({"Compiling kvphn.lst to kv.phn ", ">Work [2]",
                                         "End of compilation. Directories [1]"}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "kv.phn")), ToHex(WorkBobPhonebook()));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"kv.phn", "kvphn.lst"}));
}

// The key in lower case between the names, over an existing phone book.
TEST(BookvertCompileCli, KeyInLowerCaseBetweenTheNames) {
  TempDir dir;
  // Two directories, and the last line has no CR LF, so a final line without a line end must still
  // be read.
  WriteFile(dir / "edited.lst", "D: A\r\nN: b\r\nD: C");
  // An existing phone book at the output name is replaced, not appended to.
  WriteFile(dir / "book.phn", "old phone book");
  RunResult run = Bookvert(dir, {"edited.lst", "-r", "book.phn"});
  EXPECT_EQ(run.out, kBanner + DosLines({"Compiling edited.lst to book.phn ", ">A [2]", ">C [1]",
                                         "End of compilation. Directories [2]"}));
  EXPECT_EQ(run.status, 0);
  // Only the first 8 bytes of the result are checked, against fixed hex.
  EXPECT_EQ(ReadFile(dir / "book.phn").substr(0, 8), Hex("D3 14 02 00 0A 00 0A 00"));
}

// The bundled sample comes back whole except for its protected directory,
// which returns without password and with only its Sub-Dir entry.
TEST(BookvertCompileCli, SampleRoundTripLosesOnlyTheProtectedEntries) {
  TempDir dir;
  // KV_SOURCE_DIR locates the bundled example, so the test reads it from the source tree and
  // copies it into the scratch directory.
  WriteFile(dir / "kv.phn", ReadFile(KV_SOURCE_DIR "/examples/kv.phn"));
  ASSERT_EQ(Bookvert(dir, {"kv.phn"}).status, 0);
  ASSERT_EQ(Bookvert(dir, {"kvphn.lst", "again.phn", "-R"}).status, 0);
  ASSERT_EQ(Bookvert(dir, {"again.phn", "again.lst"}).status, 0);
  std::string listing = ReadFile(dir / "kvphn.lst");
  const std::string skipped = "; [Password protected area - skipped]\r\n";
  std::size_t at = listing.find(skipped);
  ASSERT_NE(at, std::string::npos);
  // Only the first occurrence is replaced, so the sample is expected to hold a single protected
  // area; a second would make the comparison below fail.
  listing.replace(at, skipped.size(), "; <Sub-Dir entry>\r\n\r\n");
  EXPECT_EQ(ReadFile(dir / "again.lst"), listing);
}

TEST(BookvertCompileCli, LargePhonebookComesBackByteForByte) {
  TempDir dir;
  const std::string original = LargePhonebook(6, 2000);  // headers far past 64 KiB
  // Guards the fixture itself: if it came out smaller than 600 KiB, the round trip would no longer
  // test large headers.
  ASSERT_GT(original.size(), 600u * 1024);
  WriteFile(dir / "big.phn", original);
  ASSERT_EQ(Bookvert(dir, {"big.phn", "big.lst"}).status, 0);
  RunResult run = Bookvert(dir, {"-R", "big.lst", "again.phn"});
  EXPECT_EQ(run.status, 0);
  // Compared with == to avoid printing hundreds of KiB on failure.
  EXPECT_TRUE(ReadFile(dir / "again.phn") == original);
}

TEST(BookvertCompileCli, ABadListingCreatesNoPhonebook) {
  TempDir dir;
  WriteFile(dir / "kvphn.lst", "; only a comment\r\n");
  RunResult run = Bookvert(dir, {"kvphn.lst", "-R"});
  EXPECT_EQ(run.out, kBanner + DosLines({"Compiling kvphn.lst to kv.phn ",
                                         "Error in line 2: First characters must be 'D:'"}));
  EXPECT_EQ(run.status, 3);
  // A listing that fails leaves no kv.phn behind.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"kvphn.lst"});
}

}  // namespace
}  // namespace kv::test
