// Black-box tests of tabflip --check and --dump: the exact report on
// standard output, the exit status, and that no file is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kv::test {
namespace {

// ProgramPath takes the program from the KV_TABFLIP or KV_MAPFORGE environment variable when it is
// set, and otherwise the one built beside the tests, so the same cases can also run against
// Windows builds under a runner.
const std::string kTabflip = ProgramPath("KV_TABFLIP", KV_TABFLIP);
const std::string kMapforge = ProgramPath("KV_MAPFORGE", KV_MAPFORGE);

// Every run starts in `dir`, so any table that mapforge writes, and any file that tabflip might
// leave, lands there for dir.List() to see.
RunResult RunIn(const std::string& program, const TempDir& dir,
                const std::vector<std::string>& args, RunOptions options = {}) {
  options.cwd = dir.path();
  // LC_ALL becomes C only when the caller has not set it, so DumpInUtf8 keeps its C.UTF-8 and the
  // other reports come out in the C locale.
  if (options.env.count("LC_ALL") == 0) options.env["LC_ALL"] = "C";
  return RunProgram(program, args, options);
}

// Lines joined with CR LF, as the console gets them.
std::string Text(const std::vector<std::string>& lines) {
  // Every line gets its CR LF, the last one included, and an empty list gives an empty string.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The table that mapforge makes from the bundled XLAT sample: 15
// replacements given by several codes (44 codes), 38 reversed pairs that
// would translate printable ASCII (over 21 codes).
TEST(TabflipCheckCli, TheSamplesTable) {
  TempDir dir;
  // ASSERT stops the test if mapforge fails, because the check below would otherwise fail on a
  // missing win866.xlt rather than on the report.
  ASSERT_EQ(RunIn(kMapforge, dir, {KV_SOURCE_DIR "/examples/xlat866.bin"}).status, 0);
  RunResult run = RunIn(kTabflip, dir, {"--check", "win866.xlt"});
  // The counts follow from the listed lines: the 15 replacement lines name
  // 5+2+2+3+10+3+2+2+2+2+3+2+2+2+2 = 44 codes, and the 38 reversed ASCII pairs start from 21
  // distinct codes (22, 25, 27, 2B, 2C, 2D, 2E, 3C, 3E, 3F and 11 single ones).
  EXPECT_EQ(run.out, Text({"Pairs: 128",
                           "Replacements given by several codes: 15 (44 codes)",
                           "  22 <- 84 93 94 AB BB",
                           "  27 <- 91 92",
                           "  2B <- 86 87",
                           "  2D <- 96 97 AD",
                           "  3F <- 80 8E 90 98 99 9E A7 AC B1 B6",
                           "  83 <- 81 A5 C3",
                           "  8A <- 8D CA",
                           "  8B <- 8A CB",
                           "  8D <- 8C CD",
                           "  96 <- 8F D6",
                           "  A3 <- 83 B4 E3",
                           "  AA <- 9D EA",
                           "  AB <- 9A EB",
                           "  AD <- 9C ED",
                           "  E6 <- 9F F6",
                           "Reversed pairs that translate printable ASCII: 38 (21 codes)",
                           "  22 -> 84",
                           "  22 -> 93",
                           "  22 -> 94",
                           "  22 -> AB",
                           "  22 -> BB",
                           "  25 -> 89",
                           "  27 -> 91",
                           "  27 -> 92",
                           "  2B -> 86",
                           "  2B -> 87",
                           "  2C -> 82",
                           "  2D -> 96",
                           "  2D -> 97",
                           "  2D -> AD",
                           "  2E -> 85",
                           "  3C -> 8B",
                           "  3E -> 9B",
                           "  3F -> 80",
                           "  3F -> 8E",
                           "  3F -> 90",
                           "  3F -> 98",
                           "  3F -> 99",
                           "  3F -> 9E",
                           "  3F -> A7",
                           "  3F -> AC",
                           "  3F -> B1",
                           "  3F -> B6",
                           "  43 -> A9",
                           "  45 -> 88",
                           "  49 -> B2",
                           "  4A -> A3",
                           "  52 -> AE",
                           "  53 -> BD",
                           "  69 -> B3",
                           "  6A -> BC",
                           "  73 -> BE",
                           "  75 -> B5",
                           "  7C -> A6",
                           "Reversed pairs that change other codes the table keeps: 0",
                           "Pairs the reverse loses: 0",
                           "The reverse is not exact."}));
  EXPECT_EQ(run.err, "");
  // When the reverse is not exact, --check ends with status 1, as SmallTables shows for each such
  // case.
  EXPECT_EQ(run.status, 1);
  // --check only reads the table, so the directory must hold nothing but mapforge's output.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"win866.xlt"});
}

// mapforge's reversible table: tabflip --check calls its reverse exact.
TEST(TabflipCheckCli, AReversibleTableIsExact) {
  TempDir dir;
  ASSERT_EQ(
      RunIn(kMapforge, dir, {"--from=1251", "--to=866", "--unmapped=reversible", "r.xlt"}).status,
      0);
  // With --unmapped=reversible the report has no entries under any heading, so it is exact and the
  // status is 0.
  RunResult run = RunIn(kTabflip, dir, {"--check", "r.xlt"});
  EXPECT_EQ(run.out, Text({"Pairs: 118", "Replacements given by several codes: 0",
                           "Reversed pairs that translate printable ASCII: 0",
                           "Reversed pairs that change other codes the table keeps: 0",
                           "Pairs the reverse loses: 0", "The reverse is exact."}));
  EXPECT_EQ(run.status, 0);
}

// The "lost pairs" case traces as follows: bytes 0 to 13 hold 7 pairs, and 0D 0A at byte 4 is
// dropped on reading, which leaves 6. The 1A at byte 14 ends the table, so the 41 after it is
// never read. Byte 8's reverse, 1A 82, would end the reversed table before the last 2 pairs. That
// makes 4 losses.
TEST(TabflipCheckCli, SmallTables) {
  const std::string none_several = "Replacements given by several codes: 0";
  const std::string none_ascii = "Reversed pairs that translate printable ASCII: 0";
  const std::string none_kept = "Reversed pairs that change other codes the table keeps: 0";
  const std::string none_lost = "Pairs the reverse loses: 0";
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> out;
    int status;
  } cases[] = {
      {"empty",
       "",
       {"Pairs: 0", none_several, none_ascii, none_kept, none_lost, "The reverse is exact."},
       0},
      {"a swap",
       Hex("80 41 41 80"),
       {"Pairs: 2", none_several, none_ascii, none_kept, none_lost, "The reverse is exact."},
       0},
      {"ASCII kept",
       Hex("C9 43"),
       {"Pairs: 1", none_several, "Reversed pairs that translate printable ASCII: 1 (1 code)",
        "  43 -> C9", none_kept, none_lost, "The reverse is not exact."},
       1},
      {"lost pairs",
       Hex("80 81 81 80 0D 0A 0A 0D 82 1A 83 84 84 83 1A 41"),
       {"Pairs: 6", none_several, none_ascii, none_kept, "Pairs the reverse loses: 4",
        "  byte 4: 0D 0A is dropped on reading",
        "  byte 6: 0A 0D; its reverse 0D 0A is dropped on reading",
        "  byte 8: 82 1A; its reverse 1A 82 ends the reversed table, with 2 pairs after it",
        "  byte 14: 1A ends the table; 1 byte after it is not read", "The reverse is not exact."},
       1},
  };
  // Each case gets a fresh directory, so a file left behind by one case cannot make the next one
  // pass or fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "t.xlt", c.table);
    RunResult run = RunIn(kTabflip, dir, {"--check", "t.xlt"});
    EXPECT_EQ(run.out, Text(c.out));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, c.status);
    // The table must come back byte for byte: checking it writes nothing, not even in place.
    EXPECT_EQ(ReadFile(dir / "t.xlt"), c.table);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.xlt"});
  }
}

// One line per pair as the table is read, in hexadecimal; with the two sets
// the characters too, controls and characters beyond the locale's set as
// their code points alone.
TEST(TabflipCheckCli, Dump) {
  TempDir dir;
  // The table has an odd number of bytes, with the sequence 0D 0A at bytes 4–5. The dump leaves 0D
  // 0A out, just as the reader drops it, and shows the lone last byte 85 paired with 1A.
  WriteFile(dir / "t.xlt", Hex("C0 80 0A 0D 0D 0A 98 3F 41 42 85"));
  RunResult plain = RunIn(kTabflip, dir, {"--dump", "t.xlt"});
  EXPECT_EQ(plain.out, Text({"C0 80", "0A 0D", "98 3F", "41 42", "85 1A"}));
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.status, 0);
  // The options come on both sides of the table name and are spelled CP1251 and cp866, and both
  // spellings are accepted. 98 has no character in 1251, so it prints as "undefined".
  RunResult named = RunIn(kTabflip, dir, {"--dump", "--from=CP1251", "t.xlt", "--to=cp866"});
  EXPECT_EQ(named.out, Text({"C0 80  U+0410 -> U+0410", "0A 0D  U+000A -> U+000D",
                             "98 3F  undefined -> U+003F ?", "41 42  U+0041 A -> U+0042 B",
                             "85 1A  U+2026 -> U+001A"}));
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"t.xlt"});
}

TEST(TabflipCheckCli, DumpInUtf8) {
  KV_SKIP_ON_WINDOWS("the console's character set is Wine's, not the locale's");
  TempDir dir;
  WriteFile(dir / "t.xlt", Hex("C0 80 B9 FC"));
  RunOptions options;
  // In a UTF-8 locale, characters beyond ASCII print as themselves after their code points instead
  // of being left out.
  options.env["LC_ALL"] = "C.UTF-8";
  RunResult run = RunIn(kTabflip, dir, {"--dump", "t.xlt", "--from=1251", "--to=866"}, options);
  EXPECT_EQ(run.out, Text({"C0 80  U+0410 А -> U+0410 А", "B9 FC  U+2116 № -> U+2116 №"}));
}

// A command line that --check or --dump cannot take: status 1, the reason
// on standard error (a fault in the command line with the pointer to
// --help), nothing on standard output. Two arguments, --check
// among them, are still a reversal's usage.
TEST(TabflipCheckCli, Refusals) {
  // "unknown name" is the only case without the --help pointer, because the command line itself
  // parses and only the character set is unknown. It still ends with status 1.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"two tables",
       {"--check", "t.xlt", "u.xlt"},
       "tabflip: a second table name 'u.xlt'\n"
       "Try 'tabflip --help' for more information.\n"},
      {"names with --check",
       {"--check", "t.xlt", "--from=1251", "--to=866"},
       "tabflip: --from and --to go with --dump only\n"
       "Try 'tabflip --help' for more information.\n"},
      {"one name",
       {"--dump", "t.xlt", "--from=1251"},
       "tabflip: --dump: give both --from=NAME and --to=NAME, or neither\n"
       "Try 'tabflip --help' for more information.\n"},
      {"a name without its '='",
       {"--dump", "t.xlt", "--from", "1251", "--to=866"},
       "tabflip: option '--from' needs '=NAME'\n"
       "Try 'tabflip --help' for more information.\n"},
      {"unknown name",
       {"--dump", "t.xlt", "--from=1251", "--to=NOPE"},
       "tabflip: --to=NOPE: unknown character set\n"},
      {"unknown option",
       {"--dump", "--wide", "t.xlt"},
       "tabflip: unknown option '--wide'\n"
       "Try 'tabflip --help' for more information.\n"},
      {"no table",
       {"--dump", "--from=1251", "--to=866"},
       "tabflip: --dump: the table to read is missing\n"
       "Try 'tabflip --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The table exists in every case, so each refusal comes from the command line and not from a
    // file that cannot be opened.
    WriteFile(dir / "t.xlt", Hex("80 41"));
    RunResult run = RunIn(kTabflip, dir, c.args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    // A refused command line must leave the directory exactly as it was.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.xlt"});
  }
}

// A missing table is a runtime error and not a usage error. The DOS-style message goes to standard
// output, the reason goes to standard error, and the status is the DOS error number 2.
TEST(TabflipCheckCli, MissingTableIsARuntimeError) {
  TempDir dir;
  // Both options share one directory, which is safe because neither run may create anything in it.
  for (const char* option : {"--check", "--dump"}) {
    SCOPED_TRACE(option);
    RunResult run = RunIn(kTabflip, dir, {option, "missing.xlt"});
    EXPECT_EQ(run.out, "Runtime error 002 at 0002:0010.\r\n");
    EXPECT_EQ(run.err, "tabflip: missing.xlt: No such file or directory\n");
    EXPECT_EQ(run.status, 2);
    // The list must be empty: a failed open must not leave the missing name behind as an empty
    // file.
    EXPECT_EQ(dir.List(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kv::test
