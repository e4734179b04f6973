// Black-box tests of the tabflip executable: the exact screen (standard
// error) and standard output bytes, exit status, output bytes, and files left
// untouched when a run fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <optional>

#include "tests/support/test_support.h"

namespace kv::test {
namespace {

const std::string kTabflip = ProgramPath("KV_TABFLIP", KV_TABFLIP);

const std::string kBanner = "\n\rTabflip 1.0\n\r\r\n";
const std::string kBannerInColour = "\n\r\x1b[93mTabflip 1.0\x1b[0m\n\r\r\n";
const std::string kSameFile = "ERROR: InFile=OutFile...\r\n";
const std::string kOk = "Ok...\r\n";

// The two usage lines, without line ends.
const std::string kUsage866[2] = {
    Hex("'   ' 91 E2 E0 AE AA A0 ' ' A7 A0 AF E3 E1 AA A0 ': Tabflip.Exe <InXLT> <OutXLT>'"),
    Hex("'   ' 83 A4 A5 ' <InXLT> - ' A8 E1 E5 AE A4 AD EB A9 ' XLT, <OutXLT> - '"
        "A3 A5 AD A5 E0 A8 E0 E3 A5 AC EB A9 ' XLT.'"),
};
const std::string kUsageUtf8[2] = {
    "   Строка запуска: Tabflip.Exe <InXLT> <OutXLT>",
    "   Где <InXLT> - исходный XLT, <OutXLT> - генерируемый XLT.",
};
const std::string kUsageText = kUsage866[0] + "\r\n" + kUsage866[1] + "\r\n";

// A run in `dir` in the C locale, colour decided by the screen alone.
RunResult Tabflip(const TempDir& dir, const std::vector<std::string>& args,
                  RunOptions options = {}) {
  options.cwd = dir.path();
  if (options.env.count("LC_ALL") == 0) options.env["LC_ALL"] = "C";
  return RunProgram(kTabflip, args, options);
}

// Standard error on a pseudo-terminal or a pipe, with NO_COLOR set to
// `no_color` or unset.
RunOptions ScreenOptions(bool terminal, const std::optional<std::string>& no_color) {
  RunOptions options;
  options.stderr_to_pty = terminal;
  if (no_color) {
    options.env["NO_COLOR"] = *no_color;
  } else {
    options.unset_env.push_back("NO_COLOR");
  }
  return options;
}

std::string RuntimeError(const char* number_and_place) {
  return std::string("Runtime error ") + number_and_place + ".\r\n";
}

TEST(TabflipCli, ReversesATable) {
  TempDir dir;
  WriteFile(dir / "in.xlt", Hex("80 41 0D 0A 81 42 85"));
  RunResult run = Tabflip(dir, {"in.xlt", "out.xlt"});
  EXPECT_EQ(run.err, kBanner + kOk +
                         "tabflip: warning: the reverse is not exact: 2 reversed pairs change "
                         "printable ASCII, 2 pairs lost; tabflip --check in.xlt lists them\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "out.xlt")), "41 80 42 81 1A 85");
  EXPECT_EQ(ToHex(ReadFile(dir / "in.xlt")), "80 41 0D 0A 81 42 85");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.xlt", "out.xlt"}));
}

// "NUL:" is the device, as Windows reads the name.
TEST(TabflipCli, DeviceNameWithAColon) {
  if (!TargetIsWindows()) GTEST_SKIP() << "DOS device names are Windows'";
  TempDir dir;
  WriteFile(dir / "in.xlt", Hex("80 81 81 80"));  // exact: no warning after "Ok..."
  RunResult run = Tabflip(dir, {"in.xlt", "nul:"});
  EXPECT_EQ(run.err, kBanner + kOk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"in.xlt"});
}

TEST(TabflipCli, AReadOnlyTableCanBeReversed) {
  TempDir dir;
  WriteFile(dir / "in.xlt", Hex("80 81 81 80"), 0444);
  RunOptions options;
  options.as_nobody = !TargetIsWindows();  // Windows has no POSIX users
  RunResult run = Tabflip(dir, {"in.xlt", "out.xlt"}, options);
  EXPECT_EQ(run.err, kBanner + kOk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "out.xlt")), "81 80 80 81");
}

// A reverse that is not exact: after "Ok...", on a screen that stays byte
// for byte, one warning on standard error says what it loses and where to
// see it; an exact one, a table that is no file and a table larger than any
// real one get none.
TEST(TabflipCli, WarnsAfterOkWhenTheReverseIsNotExact) {
  const std::string see = "; tabflip --check in.xlt lists them\n";
  const std::string warning = "tabflip: warning: the reverse is not exact: ";
  std::string large;
  for (int i = 0; i < 40000; ++i) large += Hex("80 41");
  struct Case {
    const char* name;
    std::string table;
    std::string losses;  // "" for no warning
  } cases[] = {
      {"exact", Hex("80 81 81 80"), ""},
      {"several codes, one replacement", Hex("80 C0 81 C0 C0 80"), "2 codes share 1 replacement"},
      {"printable ASCII", Hex("80 43"), "1 reversed pair changes printable ASCII"},
      {"another code kept", Hex("80 C0 81 C1"),
       "2 reversed pairs change other codes the table keeps"},
      {"a pair lost", Hex("80 81 81 80 0D 0A"), "1 pair lost"},
      {"all of them", Hex("80 43 81 43 82 C0 0D 0A"),
       "2 codes share 1 replacement, 2 reversed pairs change printable ASCII, 1 reversed pair "
       "changes other codes the table keeps, 1 pair lost"},
      {"larger than any real table", large, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.xlt", c.table);
    RunResult run = Tabflip(dir, {"in.xlt", "out.xlt"});
    std::string expected_err = kBanner + kOk;
    if (!c.losses.empty()) expected_err.append(warning).append(c.losses).append(see);
    EXPECT_EQ(run.err, expected_err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
  }
}

// A table read from a FIFO is not read again: no warning, and no wait for
// a second writer.
TEST(TabflipCli, NoWarningForATableThatIsNoFile) {
  KV_SKIP_ON_WINDOWS("a FIFO");
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "in.xlt").c_str(), 0644), 0);
  RunOptions options;
  options.cwd = dir.path();
  Process process(kTabflip, {"in.xlt", "out.xlt"}, options);
  const int fifo = ::open((dir / "in.xlt").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(::write(fifo, "\x80\x43", 2), 2);
  ::close(fifo);
  RunResult run = process.Wait();
  EXPECT_EQ(run.err, kBanner + kOk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "out.xlt")), "43 80");
}

// Long names are not cut to DOS's 8.3: that would read and write other files.
TEST(TabflipCli, NamesAreUsedAsTyped) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  WriteFile(dir / "sub/VeryLongName.XLTX", Hex("80 41"));
  WriteFile(dir / "sub/VeryLong.XLT", Hex("90 42"));
  WriteFile(dir / "sub/reversed.xlt", "untouched");
  RunResult run = Tabflip(dir, {"sub/VeryLongName.XLTX", "sub/reversed-table.xlt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "sub/reversed-table.xlt")), "41 80");
  EXPECT_EQ(ReadFile(dir / "sub/reversed.xlt"), "untouched");
}

// Names beyond ASCII and the DOS code pages: on Windows the programs take
// them from the UTF-16 command line and open them with the wide API (Wine
// needs a UTF-8 locale to pass them on).
TEST(TabflipCli, NamesInFullUnicode) {
  TempDir dir;
  const std::string input = "таблица-表.xlt";
  const std::string output = "обратная-ελ.xlt";
  WriteFile(dir / input, Hex("80 81 81 80"));
  RunOptions options;
  options.env["LC_ALL"] = "C.UTF-8";
  RunResult run = Tabflip(dir, {input, output}, options);
  EXPECT_EQ(run.err, kBanner + kOk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / output)), "81 80 80 81");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{output, input}));
}

const std::string kTryHelp = "Try 'tabflip --help' for more information.\n";
const std::string kNoTables =
    "tabflip: the table to reverse and the table to write are missing\n" + kTryHelp;

// The usage text, then what was wrong, each on the screen (standard error).
TEST(TabflipCli, UsageForAnyOtherNumberOfArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  } cases[] = {
      {{}, kNoTables},
      {{"a.xlt"}, "tabflip: the table to write is missing\n" + kTryHelp},
      {{"a.xlt", "b.xlt", "c.xlt"}, "tabflip: a third file name 'c.xlt'\n" + kTryHelp},
      {{"-h"}, "tabflip: unknown option '-h'\n" + kTryHelp},
      {{"a.xlt", "b.xlt", "-v"}, "tabflip: unknown option '-v'\n" + kTryHelp},
      {{"--check"}, "tabflip: option '--check' needs the table to read\n" + kTryHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir dir;
    WriteFile(dir / "a.xlt", Hex("80 41"));
    RunResult run = Tabflip(dir, c.args);
    EXPECT_EQ(run.err, kBanner + kUsageText + c.fault);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.xlt"});
  }
}

TEST(TabflipCli, UsageInTheLocalesCharacterSet) {
  locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) GTEST_SKIP() << "the C.UTF-8 locale is not installed";
  ::freelocale(utf8);
  const std::string in_utf8 = kUsageUtf8[0] + "\r\n" + kUsageUtf8[1] + "\r\n";
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> unset_env;
    const std::string& usage;
    bool missing = false;  // a locale this system does not have
  } cases[] = {
      {{{"LC_ALL", "C"}}, {}, kUsageText},
      {{{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}}, {}, kUsageText},
      {{{"LC_ALL", "C.UTF-8"}}, {}, in_utf8},
      {{{"LANG", "C.UTF-8"}}, {"LC_ALL", "LC_CTYPE"}, in_utf8},
      // A locale that is not generated here: its name decides, read as the
      // C library would (the first of LC_ALL, LC_CTYPE, LANG set and not
      // empty).
      {{{"LANG", "xx_XX.UTF-8"}}, {"LC_ALL", "LC_CTYPE"}, in_utf8, true},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "UTF-8"}, {"LANG", "C"}}, {}, in_utf8, true},
      {{{"LC_ALL", "xx_XX.utf8"}, {"LANG", "C"}}, {}, in_utf8, true},
      {{{"LC_ALL", "xx_XX.KOI8-R"}, {"LANG", "xx_XX.UTF-8"}}, {}, kUsageText, true},
      {{{"LC_CTYPE", "xx_XX"}, {"LANG", "xx_XX.UTF-8"}}, {"LC_ALL"}, kUsageText, true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env));
    // Wine itself warns on standard error of a locale it cannot set.
    if (c.missing && TargetIsWindows()) continue;
    RunOptions options;
    options.cwd = dir.path();
    options.env = c.env;
    options.unset_env = c.unset_env;
    RunResult run = RunProgram(kTabflip, {}, options);
    // On Windows the console's output code page decides, not the locale;
    // with no console at all (Wine writing to pipes) it is code page 866.
    std::string expected = kBanner;
    expected += TargetIsWindows() ? kUsageText : c.usage;
    expected += kNoTables;
    EXPECT_EQ(ToHex(run.err), ToHex(expected));
    EXPECT_EQ(run.status, 0);
  }
}

// Refused before any file is opened or made: the output would replace the
// table it is made from.
TEST(TabflipCli, RefusesOneFileAsInputAndOutput) {
  struct Case {
    const char* input;
    const char* output;
  };
  std::vector<Case> cases = {
      {"t.xlt", "t.xlt"},    {"new.xlt", "new.xlt"}, {"t.xlt", "./t.xlt"},
      {"t.xlt", "link.xlt"}, {"sym.xlt", "t.xlt"},
  };
  if (TargetIsWindows()) {
    // Names that differ in case or in the separator name one file there.
    cases.insert(cases.end(), {{"t.xlt", "T.XLT"}, {"t.xlt", ".\\t.xlt"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.output);
    TempDir dir;
    WriteFile(dir / "t.xlt", Hex("80 41"));
    ASSERT_EQ(::link((dir / "t.xlt").c_str(), (dir / "link.xlt").c_str()), 0);
    ASSERT_EQ(::symlink("t.xlt", (dir / "sym.xlt").c_str()), 0);
    const std::vector<std::string> before = dir.List();
    RunResult run = Tabflip(dir, {c.input, c.output});
    EXPECT_EQ(run.err, kBanner + kSameFile);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(dir.List(), before);
    EXPECT_EQ(ToHex(ReadFile(dir / "t.xlt")), "80 41");
  }
}

// The screen is standard error, coloured only on a terminal without
// NO_COLOR; standard output gets nothing but a runtime error.
TEST(TabflipCli, ScreenBytes) {
  const std::string usage_in_colour =
      "\x1b[31;40m" + kUsage866[0] + "\x1b[0m\r\n" + "\x1b[31;40m" + kUsage866[1] + "\x1b[0m\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool terminal;
    std::optional<std::string> no_color;  // nullopt: unset
    std::string err;
    std::string out;
    int status;
  };
  // clang-format off
  const Case cases[] = {
      {"pipe", {"in.xlt", "out.xlt"}, false, std::nullopt, kBanner + kOk, "", 0},
      {"terminal, NO_COLOR=1", {"in.xlt", "out.xlt"}, true, "1", kBanner + kOk, "", 0},
      {"terminal", {"in.xlt", "out.xlt"}, true, std::nullopt,
       kBannerInColour + "\x1b[32mOk...\x1b[0m\r\n", "", 0},
      {"terminal, NO_COLOR empty", {"in.xlt", "out.xlt"}, true, "",
       kBannerInColour + "\x1b[32mOk...\x1b[0m\r\n", "", 0},
      {"usage, terminal", {}, true, std::nullopt,
       kBannerInColour + usage_in_colour + kNoTables, "", 0},
      {"usage, NO_COLOR", {}, true, "yes", kBanner + kUsageText + kNoTables, "", 0},
      {"same name, terminal", {"in.xlt", "in.xlt"}, true, std::nullopt,
       kBannerInColour + "\x1b[31mERROR: InFile=OutFile...\x1b[0m\r\n", "", 1},
      {"missing input, terminal", {"none.xlt", "out.xlt"}, true, std::nullopt,
       kBannerInColour + "tabflip: none.xlt: No such file or directory\n",
       RuntimeError("002 at 0001:00D6"), 2},
      {"missing input, pipe", {"none.xlt", "out.xlt"}, false, std::nullopt,
       kBanner + "tabflip: none.xlt: No such file or directory\n",
       RuntimeError("002 at 0001:00D6"), 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Under Wine a terminal becomes a console window that Wine draws with
    // its own sequences: only the bytes through a pipe can be compared.
    if (c.terminal && TargetIsWindows()) continue;
    TempDir dir;
    WriteFile(dir / "in.xlt", Hex("80 81 81 80"));  // exact: no warning after "Ok..."
    const RunOptions options = ScreenOptions(c.terminal, c.no_color);
    RunResult run = Tabflip(dir, c.args, options);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
  }
}

// Colour on a console, loosely: Wine draws its console on a terminal with
// sequences of its own, so that only the colours of the texts and their end
// can be looked for, not the exact bytes (ScreenBytes has those on POSIX).
TEST(TabflipCli, ColourOnlyOnAConsoleWithoutNoColor) {
  struct Case {
    const char* name;
    bool terminal;
    std::optional<std::string> no_color;
    bool coloured;
  } cases[] = {
      {"terminal", true, std::nullopt, true},
      {"terminal, NO_COLOR=1", true, "1", false},
      {"pipe", false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.xlt", Hex("80 41"));
    const RunOptions options = ScreenOptions(c.terminal, c.no_color);
    RunResult run = Tabflip(dir, {"in.xlt", "out.xlt"}, options);
    EXPECT_EQ(run.status, 0);
    const bool banner_coloured = run.err.find("\x1b[93mTabflip 1.0\x1b[0m") != std::string::npos;
    const bool ok_coloured = run.err.find("\x1b[32mOk...\x1b[0m") != std::string::npos;
    EXPECT_EQ(banner_coloured, c.coloured) << ToHex(run.err);
    EXPECT_EQ(ok_coloured, c.coloured) << ToHex(run.err);
    // No colour at all where there is none to show: ESC [ and a digit.
    bool any_colour = false;
    for (std::size_t at = run.err.find("\x1b["); at != std::string::npos;
         at = run.err.find("\x1b[", at + 1)) {
      any_colour = any_colour || (at + 2 < run.err.size() &&
                                  std::isdigit(static_cast<unsigned char>(run.err[at + 2])) != 0);
    }
    EXPECT_EQ(any_colour, c.coloured) << ToHex(run.err);
  }
}

// A failed file operation: the message on standard output, its DOS error
// number as the status, the file and the reason on standard error after the
// screen's text, the target as it was and no temporary file left.
TEST(TabflipCli, FailedFileOperationsLeaveTheTargetUntouched) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
    int status;
    bool as_nobody;
    const char* reason;
  } cases[] = {
      {"missing input",
       {"none.xlt", "new.xlt"},
       "002 at 0001:00D6",
       2,
       false,
       "none.xlt: No such file or directory"},
      {"missing input, existing output",
       {"none.xlt", "out.xlt"},
       "002 at 0001:00D6",
       2,
       false,
       "none.xlt: No such file or directory"},
      {"input is a directory",
       {"subdir", "out.xlt"},
       "005 at 0001:00D6",
       5,
       false,
       "subdir: Is a directory"},
      {"unreadable input",
       {"secret.xlt", "out.xlt"},
       "005 at 0001:00D6",
       5,
       true,
       "secret.xlt: Permission denied"},
      {"read-only output",
       {"in.xlt", "readonly.xlt"},
       "005 at 0001:0121",
       5,
       false,
       "readonly.xlt: Permission denied"},
      {"output is a directory",
       {"in.xlt", "subdir"},
       "005 at 0001:0121",
       5,
       false,
       "subdir: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_nobody && TargetIsWindows()) continue;  // no POSIX users to drop to
    TempDir dir;
    WriteFile(dir / "in.xlt", Hex("80 41"));
    WriteFile(dir / "out.xlt", "old table");
    WriteFile(dir / "readonly.xlt", "read-only table", 0444);
    WriteFile(dir / "secret.xlt", Hex("80 41"), 0);
    ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
    const std::vector<std::string> before = dir.List();
    RunOptions options;
    options.as_nobody = c.as_nobody;
    RunResult run = Tabflip(dir, c.args, options);
    EXPECT_EQ(run.err, kBanner + "tabflip: " + c.reason + "\n");
    EXPECT_EQ(run.out, RuntimeError(c.message));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(dir.List(), before);
    EXPECT_EQ(ReadFile(dir / "out.xlt"), "old table");
    EXPECT_EQ(ReadFile(dir / "readonly.xlt"), "read-only table");
    EXPECT_EQ(ModeOf(dir / "readonly.xlt"), 0444u);
  }
}

// OUTXLT naming standard output: it carries the table alone, and a runtime
// error goes to standard error after the screen's text.
TEST(TabflipCli, StandardOutputAsTheOutputCarriesItAlone) {
  TempDir dir;
  WriteFile(dir / "in.xlt", Hex("80 81 81 80"));
  RunResult run = Tabflip(dir, {"in.xlt", StdoutDevice()});
  EXPECT_EQ(ToHex(run.out), "81 80 80 81");
  EXPECT_EQ(run.err, kBanner + kOk);
  EXPECT_EQ(run.status, 0);
  RunResult failed = Tabflip(dir, {"none.xlt", StdoutDevice()});
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, kBanner + RuntimeError("002 at 0001:00D6") +
                            "tabflip: none.xlt: No such file or directory\n");
  EXPECT_EQ(failed.status, 2);
}

// Tables of the shape Mapforge writes: the codes 0 to 31 that change, then
// 128 to 255, ascending. Reversed, they give the other direction; reversed
// again, the table itself, unless it holds a pair that turns into CR LF or
// into one starting with 1A.
TEST(TabflipCli, MapforgeTableReversedTwice) {
  const std::string dos_to_windows =
      Hex("10 3E 11 3C 18 5E 19 76"                          // arrows as ASCII
          "80 C0 81 C1 82 C2 83 C3 84 C4 85 C5 86 C6 87 C7"  // А to Я
          "88 C8 89 C9 8A CA 8B CB 8C CC 8D CD 8E CE 8F CF"
          "90 D0 91 D1 92 D2 93 D3 94 D4 95 D5 96 D6 97 D7"
          "98 D8 99 D9 9A DA 9B DB 9C DC 9D DD 9E DE 9F DF"
          "A0 E0 A1 E1 A2 E2 A3 E3 A4 E4 A5 E5 A6 E6 A7 E7"  // а to п
          "A8 E8 A9 E9 AA EA AB EB AC EC AD ED AE EE AF EF"
          "B3 7C C4 2D C5 2B"                                // box drawing as ASCII
          "E0 F0 E1 F1 E2 F2 E3 F3 E4 F4 E5 F5 E6 F6 E7 F7"  // р to я
          "E8 F8 E9 F9 EA FA EB FB EC FC ED FD EE FE EF FF"
          "F0 A8 F1 B8 FC B9 FF A0");  // Ё ё № no-break space
  std::string windows_to_dos;
  for (std::size_t i = 0; i < dos_to_windows.size(); i += 2) {
    windows_to_dos += {dos_to_windows[i + 1], dos_to_windows[i]};
  }
  struct Case {
    const char* name;
    std::string table;
    std::string once;
    std::string twice;
  } cases[] = {
      {"code page table", dos_to_windows, windows_to_dos, dos_to_windows},
      {"LF to CR", Hex("0A 0D 80 41"), Hex("0D 0A 41 80"), Hex("80 41")},
      {"code to 1A", Hex("07 1A 80 41"), Hex("1A 07 41 80"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "win866.xlt", c.table);
    ASSERT_EQ(Tabflip(dir, {"win866.xlt", "866win.xlt"}).status, 0);
    EXPECT_EQ(ToHex(ReadFile(dir / "866win.xlt")), ToHex(c.once));
    ASSERT_EQ(Tabflip(dir, {"866win.xlt", "again.xlt"}).status, 0);
    EXPECT_EQ(ToHex(ReadFile(dir / "again.xlt")), ToHex(c.twice));
  }
}

// The bundled sample through the real Mapforge: its table holds no pair that
// a reversal changes, so reversing twice gives it back byte for byte.
TEST(TabflipCli, RealMapforgeTableReversedTwice) {
  TempDir dir;
  WriteFile(dir / "xlat866.bin", ReadFile(KV_SOURCE_DIR "/examples/xlat866.bin"));
  RunOptions options;
  options.cwd = dir.path();
  ASSERT_EQ(RunProgram(ProgramPath("KV_MAPFORGE", KV_MAPFORGE), {"xlat866.bin"}, options).status,
            0);
  const std::string table = ReadFile(dir / "win866.xlt");
  ASSERT_EQ(table.size(), 2u * 128);  // every code from 128 to 255 changes
  ASSERT_EQ(Tabflip(dir, {"win866.xlt", "866win.xlt"}).status, 0);
  ASSERT_EQ(Tabflip(dir, {"866win.xlt", "again.xlt"}).status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "again.xlt")), ToHex(table));
}

}  // namespace
}  // namespace kv::test
