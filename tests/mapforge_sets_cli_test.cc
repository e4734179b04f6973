// Black-box tests of mapforge --from/--to: the console, the lines on
// standard error, the exit status, the table written, and that a refusal
// writes nothing and leaves an existing table alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kv::test {
namespace {

const std::string kMapforge = ProgramPath("KV_MAPFORGE", KV_MAPFORGE);
// Each run's standard output opens with these CR LF ended lines, whether the run converts or
// refuses.
const std::string kBanner =
    "\r\nWindows XLAT file to Korvane XLT file Converter\r\nVersion 1.0\r\n\r\n";
// Placed as win866.xlt before runs that must leave it alone, so a later read shows whether it was
// replaced.
const std::string kOldTable = Hex("80 41 41 80");

// A run in `dir` in the C locale: characters beyond ASCII show as their
// code points alone.
RunResult Mapforge(const TempDir& dir, const std::vector<std::string>& args,
                   RunOptions options = {}) {
  options.cwd = dir.path();
  // LC_ALL is set only when the caller left it out, so CharactersInTheTerminalsSet can ask for
  // C.UTF-8 and keep it.
  if (options.env.count("LC_ALL") == 0) options.env["LC_ALL"] = "C";
  return RunProgram(kMapforge, args, options);
}

// The table that the bundled XLAT sample gives, made by mapforge itself.
std::string SampleTable() {
  // A directory of its own, so the sample's table cannot mix with the caller's files.
  TempDir dir;
  RunResult run = Mapforge(dir, {KV_SOURCE_DIR "/examples/xlat866.bin"});
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; a failed
  // run is recorded and the caller goes on.
  EXPECT_EQ(run.status, 0);
  // The sample's table id is 866, so its table gets that default name.
  return ReadFile(dir / "win866.xlt");
}

// Splits on LF alone: any CR stays in its line and text after the last LF is dropped, so a LF b LF
// gives two lines, a LF b gives one, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The default name and the lookalike table: the XLAT sample's, byte for
// byte; each code that is not exact has its line on standard error.
TEST(MapforgeSetsCli, Cp1251ToCp866IsTheSamplesTable) {
  TempDir dir;
  // With no output name, 1251 to 866 takes the default win866.xlt, and without --unmapped the
  // table is the lookalike one.
  RunResult run = Mapforge(dir, {"--from=CP1251", "--to=CP866"});
  EXPECT_EQ(run.out, kBanner + "Creating win866.xlt file.\r\nSuccessful.\r\n\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"win866.xlt"});
  // Compared in hex, so a mismatch shows the pairs that differ.
  EXPECT_EQ(ToHex(ReadFile(dir / "win866.xlt")), ToHex(SampleTable()));
  const std::vector<std::string> err = Lines(run.err);
  // 51 lines, one for each code without an exact counterpart, then the summary.
  ASSERT_EQ(err.size(), 52u);
  // Each line gives the source code, its code point, then the byte chosen and its character; in
  // the C locale the source character is left out.
  EXPECT_EQ(err[0], "mapforge: 80 U+0402 -> 3F ?");
  EXPECT_EQ(err[2], "mapforge: 82 U+201A -> 2C ,");
  // With the lines in ascending order, index 24 being code 98 means each code from 80 to 98 has a
  // line; a code CP1251 leaves undefined still becomes a question mark.
  EXPECT_EQ(err[24], "mapforge: 98 undefined -> 3F ?");
  EXPECT_EQ(err[51], "mapforge: 51 codes of CP1251 have no exact counterpart in CP866");
}

// In a UTF-8 locale the characters themselves follow their code points.
TEST(MapforgeSetsCli, CharactersInTheTerminalsSet) {
  // Skipped on Windows, where the characters shown follow the console rather than LC_ALL.
  KV_SKIP_ON_WINDOWS("the console's character set is Wine's, not the locale's");
  TempDir dir;
  RunOptions options;
  options.env["LC_ALL"] = "C.UTF-8";
  RunResult run = Mapforge(dir, {"--from=1251", "--to=866", "t.xlt"}, options);
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> err = Lines(run.err);
  // The locale changes only how the lines look, not how many there are.
  ASSERT_EQ(err.size(), 52u);
  EXPECT_EQ(err[0], "mapforge: 80 U+0402 Ђ -> 3F ?");
  EXPECT_EQ(err[1], "mapforge: 81 U+0403 Ѓ -> 83 Г");
  // Index 21 is code 95, again one line per code from 80; the target byte's character shows too.
  EXPECT_EQ(err[21], "mapforge: 95 U+2022 • -> F9 ∙");
}

// Each policy or name spelling converts with status 0 into out.xlt; the cases differ in the first
// pairs, the file's size and the summary line.
TEST(MapforgeSetsCli, PoliciesAndNames) {
  const std::string made = "Creating out.xlt file.\r\nSuccessful.\r\n\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string table;  // hex: the first pairs of out.xlt
    // Two bytes a pair: 256 is all 128 codes from 80 to FF, 236 is 118 pairs, and 0 means no code
    // changed.
    std::size_t size;   // of out.xlt
    std::string err;    // the last line on standard error, "" for none
  } cases[] = {
      {"reversible",
       {"--from=windows-1251", "--to=ibm866", "--unmapped=reversible", "out.xlt"},
       "80 B0 81 B7 82 B8",
       236,
       "mapforge: 51 codes of CP1251 have no exact counterpart in CP866"},
      {"subst",
       {"--unmapped=subst=5f", "--from=cp1251", "--to=866", "out.xlt"},
       "80 5F 81 5F 82 5F",
       256,
       "mapforge: 51 codes of CP1251 have no exact counterpart in CP866"},
      {"lookalike by name",
       {"--from=1251", "--to=866", "--unmapped=lookalike", "out.xlt"},
       "80 3F 81 83 82 2C",
       256,
       "mapforge: 51 codes of CP1251 have no exact counterpart in CP866"},
      {"KOI8-R to CP866, OUT given",
       {"--from=KOI8-R", "--to=CP866", "out.xlt"},
       "80 C4 81 B3 82 DA",
       256,
       "mapforge: 8 codes of KOI8-R have no exact counterpart in CP866"},
      {"exact: fail writes it",
       {"--from=KOI8-U", "--to=KOI8-U", "--unmapped=fail", "out.xlt"},
       "",
       0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunResult run = Mapforge(dir, c.args);
    EXPECT_EQ(run.out, kBanner + made);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ToHex(ReadFile(dir / "out.xlt").substr(0, 6)), c.table);
    EXPECT_EQ(ReadFile(dir / "out.xlt").size(), c.size);
    const std::vector<std::string> err = Lines(run.err);
    // Only the last line is checked; with nothing on standard error the empty string is compared,
    // as in the KOI8-U case where fail has nothing to refuse.
    EXPECT_EQ(err.empty() ? "" : err.back(), c.err);
  }
}

// KOI8-R to 866: the box drawing and the letters move, the eight signs 866
// lacks (⌠ ≈ ≤ ≥ ⌡ ² ÷) become '?' and © a C; the same bytes from every build.
TEST(MapforgeSetsCli, Koi8RToCp866) {
  TempDir dir;
  ASSERT_EQ(Mapforge(dir, {"--from=koi8r", "--to=866", "k.xlt"}).status, 0);
  // All 128 pairs in ascending order of code, so any change in the mapping a build uses shows in
  // this string.
  EXPECT_EQ(ToHex(ReadFile(dir / "k.xlt")),
            "80 C4 81 B3 82 DA 83 BF 84 C0 85 D9 86 C3 87 B4 88 C2 89 C1 8A C5 8B DF 8C DC 8D DB "
            "8E DD 8F DE 90 B0 91 B1 92 B2 93 3F 94 FE 95 F9 96 FB 97 3F 98 3F 99 3F 9A FF 9B 3F "
            "9C F8 9D 3F 9E FA 9F 3F A0 CD A1 BA A2 D5 A3 F1 A4 D6 A5 C9 A6 B8 A7 B7 A8 BB A9 D4 "
            "AA D3 AB C8 AC BE AD BD AE BC AF C6 B0 C7 B1 CC B2 B5 B3 F0 B4 B6 B5 B9 B6 D1 B7 D2 "
            "B8 CB B9 CF BA D0 BB CA BC D8 BD D7 BE CE BF 43 C0 EE C1 A0 C2 A1 C3 E6 C4 A4 C5 A5 "
            "C6 E4 C7 A3 C8 E5 C9 A8 CA A9 CB AA CC AB CD AC CE AD CF AE D0 AF D1 EF D2 E0 D3 E1 "
            "D4 E2 D5 E3 D6 A6 D7 A2 D8 EC D9 EB DA A7 DB E8 DC ED DD E9 DE E7 DF EA E0 9E E1 80 "
            "E2 81 E3 96 E4 84 E5 85 E6 94 E7 83 E8 95 E9 88 EA 89 EB 8A EC 8B ED 8C EE 8D EF 8E "
            "F0 8F F1 9F F2 90 F3 91 F4 92 F5 93 F6 86 F7 82 F8 9C F9 9B FA 87 FB 98 FC 9D FD 99 "
            "FE 97 FF 9A");
}

// Every refusal: status 1, the reason on standard error, nothing written,
// and the table already there left alone.
TEST(MapforgeSetsCli, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no --to",
       {"--from=1251"},
       "mapforge: both --from=NAME and --to=NAME are needed\n"
       "Try 'mapforge --help' for more information.\n"},
      {"empty --from",
       {"--from=", "--to=866"},
       "mapforge: both --from=NAME and --to=NAME are needed\n"
       "Try 'mapforge --help' for more information.\n"},
      {"unknown --from",
       {"--from=NOPE", "--to=866"},
       "mapforge: --from=NOPE: unknown character set\n"},
      {"unknown --to",
       {"--from=1251", "--to=99999", "x.xlt"},
       "mapforge: --to=99999: unknown character set\n"},
      {"a conversion option after the name",
       {"--from=KOI8-R//TRANSLIT", "--to=866", "x.xlt"},
       "mapforge: --from=KOI8-R//TRANSLIT: unknown character set\n"},
      {"several bytes a character",
       {"--from=UTF-8", "--to=866", "x.xlt"},
       "mapforge: --from=UTF-8: not a character set of one byte per character\n"},
      {"unknown policy",
       {"--from=1251", "--to=866", "--unmapped=maybe"},
       "mapforge: --unmapped=maybe: the policy is lookalike, reversible, subst=XX (a byte in "
       "hexadecimal) or fail\n"
       "Try 'mapforge --help' for more information.\n"},
      {"subst of three digits",
       {"--from=1251", "--to=866", "--unmapped=subst=100"},
       "mapforge: --unmapped=subst=100: the policy is lookalike, reversible, subst=XX (a byte in "
       "hexadecimal) or fail\n"
       "Try 'mapforge --help' for more information.\n"},
      {"subst=1A",
       {"--from=1251", "--to=866", "--unmapped=subst=1A"},
       "mapforge: code 80 cannot become 1A: a table or its reverse would lose the pair on "
       "reading\n"},
      {"unknown option",
       {"--from=1251", "--to=866", "--quiet"},
       "mapforge: unknown option '--quiet'\n"
       "Try 'mapforge --help' for more information.\n"},
      {"two outputs",
       {"--from=1251", "--to=866", "a.xlt", "b.xlt"},
       "mapforge: a second output file name 'b.xlt'\n"
       "Try 'mapforge --help' for more information.\n"},
      {"no default name",
       {"--from=KOI8-R", "--to=866"},
       "mapforge: give the output file: a default name (win866.xlt) is only for a Windows code "
       "page to a numbered one\n"},
      {"no default name, --to unnumbered",
       {"--from=1251", "--to=KOI8-R"},
       "mapforge: give the output file: a default name (win###.xlt) is only for a Windows code "
       "page to a numbered one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // It is also the default name for the 1251 to 866 cases that give no output file.
    WriteFile(dir / "win866.xlt", kOldTable);
    RunResult run = Mapforge(dir, c.args);
    // A refusal prints the banner and one more CR LF, with no Creating line.
    EXPECT_EQ(run.out, kBanner + "\r\n");
    // Malformed options, a missing --from or --to and extra names end with the pointer to --help;
    // the other refusals give their reason alone.
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    // Nothing beside the old table, so no partial or temporary file is left.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"win866.xlt"});
    EXPECT_EQ(ReadFile(dir / "win866.xlt"), kOldTable);
  }
}

TEST(MapforgeSetsCli, FailListsTheCodes) {
  TempDir dir;
  WriteFile(dir / "win866.xlt", kOldTable);
  // No output name, so the default win866.xlt is the table that fail must leave alone.
  RunResult run = Mapforge(dir, {"--from=1251", "--to=866", "--unmapped=fail"});
  EXPECT_EQ(run.out, kBanner + "\r\n");
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> err = Lines(run.err);
  // One line for each code CP866 lacks, from 80 up to BE, then the summary saying nothing was
  // written.
  ASSERT_EQ(err.size(), 51u);
  EXPECT_EQ(err[0], "mapforge: 80 U+0402: not in CP866");
  EXPECT_EQ(err[49], "mapforge: BE U+0455: not in CP866");
  EXPECT_EQ(err[50],
            "mapforge: --unmapped=fail: 50 codes of CP1251 have no counterpart in CP866; nothing "
            "written");
  EXPECT_EQ(ReadFile(dir / "win866.xlt"), kOldTable);
}

// Two sets that differ in ASCII (EBCDIC) cannot make a table.
TEST(MapforgeSetsCli, AsciiMustAgree) {
  KV_SKIP_ON_WINDOWS("EBCDIC is iconv's name here");
  TempDir dir;
  // The sets must agree from 20 to 7F, the codes a table leaves alone; 20, the first code of that
  // range, is the one named.
  RunResult run = Mapforge(dir, {"--from=IBM037", "--to=866", "x.xlt"});
  EXPECT_EQ(run.err,
            "mapforge: IBM037 and CP866 differ at 20, in ASCII: a table leaves the codes 20 to 7F "
            "alone\n");
  EXPECT_EQ(run.status, 1);
  // No file at all, not even an empty x.xlt.
  EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

// A table that cannot be created stops the run as for an XLAT file.
TEST(MapforgeSetsCli, RuntimeErrorCreatingTheTable) {
  TempDir dir;
  RunResult run = Mapforge(dir, {"--from=1251", "--to=866", "no/such/dir/t.xlt"});
  // The name is echoed as given; the error number, 2 or 3 by platform, is shown in three digits at
  // 0004:0010, where the XLAT route fails creating at 0003:0010.
  EXPECT_EQ(run.out, kBanner + "Creating no/such/dir/t.xlt file.\r\nRuntime error " +
                         (MissingDirectoryError() == 2 ? "002" : "003") + " at 0004:0010.\r\n");
  EXPECT_EQ(run.status, MissingDirectoryError());
  // Nothing is created, not even the directories on the way.
  EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kv::test
