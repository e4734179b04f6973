// Black-box tests of what all three programs share: --help and --version as
// the first and only argument, and the reason for a failure on standard
// error after the message on standard output, which stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/program/version.h"
#include "tests/bookvert_cli.h"
#include "tests/phonebook_fixtures.h"
#include "tests/xlat_fixtures.h"

namespace kv::test {
namespace {

const std::string kBookvert = ProgramPath("KV_BOOKVERT", KV_BOOKVERT);
const std::string kMapforge = ProgramPath("KV_MAPFORGE", KV_MAPFORGE);
const std::string kTabflip = ProgramPath("KV_TABFLIP", KV_TABFLIP);
const std::string kMapforgeBanner =
    "\r\nWindows XLAT file to Korvane XLT file Converter\r\nVersion 1.0\r\n\r\n";

RunResult RunIn(const std::string& program, const TempDir& dir,
                const std::vector<std::string>& args, RunOptions options = {}) {
  options.cwd = dir.path();
  return RunProgram(program, args, options);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// The last line of --help: the manual page, or the text page the Windows
// zip has.
std::string ManualLine(const std::string& name) {
  if (TargetIsWindows()) {
    return "See " + name + ".txt, the manual that comes with " + name + ".exe.\n";
  }
  return "See the manual page " + name + "(1).\n";
}

TEST(InfoOptions, HelpAndVersionOnStandardOutput) {
  // --version names the program's own version, as its banner shows it, and
  // the package's.
  struct Case {
    std::string program;
    const char* name;
    const char* own_version;
  } cases[] = {{kBookvert, "bookvert", "v1.1"},
               {kMapforge, "mapforge", "1.0"},
               {kTabflip, "tabflip", "1.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunResult help = RunIn(c.program, dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: " + std::string(c.name) + " ", 0), 0u) << help.out;
    const std::string see = ManualLine(c.name);
    ASSERT_GE(help.out.size(), see.size());
    EXPECT_EQ(help.out.substr(help.out.size() - see.size()), see);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    // Windows' own way to ask: the same text; elsewhere "/?" is a name.
    RunResult slash = RunIn(c.program, dir, {"/?"});
    EXPECT_EQ(slash.out == help.out, TargetIsWindows()) << slash.out;

    RunResult version = RunIn(c.program, dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(FirstLine(version.out), std::string(c.name) + " " + c.own_version +
                                          " (Korvane tools " + kPackageVersion + ")\n");
    EXPECT_EQ(version.out, FirstLine(version.out) + kLicenceLine + "\n");
    EXPECT_TRUE(dir.List().empty());
  }
}

// Only as the first and only argument: every other command line does what
// it always did.
TEST(InfoOptions, AnywhereElseTheyAreWhatTheyWere) {
  TempDir dir;
  RunResult bookvert = RunIn(kBookvert, dir, {"kv.phn", "--help"});
  EXPECT_EQ(bookvert.status, 1);
  EXPECT_EQ(bookvert.out.substr(0, kBookvertBanner.size() + 8), kBookvertBanner + "Usage:\r\n");
  EXPECT_EQ(RunIn(kBookvert, dir, {"--helpme"}).status, 1);
  EXPECT_EQ(RunIn(kBookvert, dir, {"--version", "-R"}).status, 1);

  RunResult mapforge = RunIn(kMapforge, dir, {"--version", "x"});
  EXPECT_EQ(mapforge.out, kMapforgeBanner + "Usage:\r\n  Mapforge <xlat###.bin>\r\n\r\n");
  EXPECT_EQ(mapforge.status, 0);

  // Two arguments are a table and its reverse, whatever their names.
  RunResult tabflip = RunIn(kTabflip, dir, {"--help", "out.xlt"});
  EXPECT_EQ(tabflip.out, "Runtime error 002 at 0001:00D6.\r\n");
  EXPECT_EQ(tabflip.status, 2);
  EXPECT_TRUE(dir.List().empty());
}

// Each way a file can fail, told apart on standard error.
struct ReasonCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;  // standard output after the banner
  std::string err;
  int status;
  bool as_nobody;
};

void SetUpFiles(const TempDir& dir) {
  WriteFile(dir / "kv.phn", WorkBobPhonebook());
  WriteFile(dir / "secret.phn", WorkBobPhonebook(), 0);
  WriteFile(dir / "xlat866.bin", XlatFile(866, IdentityTable()));
  WriteFile(dir / "secret.bin", XlatFile(866, IdentityTable()), 0);
  WriteFile(dir / "readonly.lst", "read-only listing", 0444);
  WriteFile(dir / "win866.xlt", "read-only table", 0444);
  ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
}

void CheckReasons(const std::string& program, const std::string& banner,
                  const std::vector<ReasonCase>& cases) {
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_nobody && TargetIsWindows()) continue;  // no POSIX users to drop to
    TempDir dir;
    SetUpFiles(dir);
    const std::vector<std::string> before = dir.List();
    RunOptions options;
    options.as_nobody = c.as_nobody;
    RunResult run = RunIn(program, dir, c.args, options);
    EXPECT_EQ(run.out, banner + c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(dir.List(), before);
  }
}

std::vector<ReasonCase> BookvertReasonCases() {
  return {
      {"missing input",
       {"none.phn", "out.lst"},
       "Decompiling none.phn to out.lst \r\nCan't open none.phn",
       "bookvert: none.phn: No such file or directory\n",
       2,
       false},
      {"unreadable input",
       {"secret.phn", "out.lst"},
       "Decompiling secret.phn to out.lst \r\nCan't open secret.phn",
       "bookvert: secret.phn: Permission denied\n",
       2,
       true},
      {"input is a directory",
       {"subdir", "out.lst"},
       "Decompiling subdir to out.lst \r\nCan't open subdir",
       "bookvert: subdir: Is a directory\n",
       2,
       false},
      {"output is a directory",
       {"kv.phn", "subdir"},
       "Decompiling kv.phn to subdir \r\nCan't open subdir",
       "bookvert: subdir: Is a directory\n",
       2,
       false},
      {"read-only target",
       {"kv.phn", "readonly.lst"},
       "Decompiling kv.phn to readonly.lst \r\nCan't open readonly.lst",
       "bookvert: readonly.lst: Permission denied\n",
       2,
       false},
      // Reading a process's own memory at offset 0 fails with EIO.
      {"input that cannot be read",
       {"/proc/self/mem", "out.lst"},
       "Decompiling /proc/self/mem to out.lst \r\nError reading /proc/self/mem\r\n",
       "bookvert: /proc/self/mem: Input/output error\n",
       2,
       false},
      {"listing that cannot be read",
       {"-R", "--charset=UTF-8", "/proc/self/mem", "out.phn"},
       "Compiling /proc/self/mem to out.phn \r\nError reading /proc/self/mem\r\n",
       "bookvert: /proc/self/mem: Input/output error\n",
       2,
       false},
      {"one file",
       {"kv.phn", "./kv.phn"},
       "Decompiling kv.phn to ./kv.phn \r\nInput and output are the same file: ./kv.phn\r\n",
       "bookvert: ./kv.phn: input and output are the same file\n",
       2,
       false},
  };
}

TEST(FailureReasons, Bookvert) { CheckReasons(kBookvert, kBookvertBanner, BookvertReasonCases()); }

// Standard output and error on one terminal: a reason starts its own line,
// also where the console's line is left open ("Can't open NAME" has no line
// end); standard output's bytes are those of any other run.
TEST(FailureReasons, BookvertOnOneTerminal) {
  KV_SKIP_ON_WINDOWS("a pseudo-terminal");
  for (const ReasonCase& c : BookvertReasonCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SetUpFiles(dir);
    RunOptions options;
    options.as_nobody = c.as_nobody;
    options.one_terminal = true;
    options.env["LC_ALL"] = "C";
    RunResult run = RunIn(kBookvert, dir, c.args, options);
    const bool open = c.out.back() != '\n';
    EXPECT_EQ(ScreenAfter(run.out),
              ScreenAfter(kBookvertBanner + c.out + (open ? "\n" : "") + c.err));
    EXPECT_EQ(run.status, c.status);
  }
}

TEST(FailureReasons, Mapforge) {
  const std::string creating = "Creating win866.xlt file.\r\n";
  CheckReasons(kMapforge, kMapforgeBanner,
               {
                   {"missing input",
                    {"none.bin"},
                    "Runtime error 002 at 0002:0010.\r\n",
                    "mapforge: none.bin: No such file or directory\n",
                    2,
                    false},
                   {"read-only table",
                    {"xlat866.bin"},
                    creating + "Runtime error 005 at 0003:0010.\r\n",
                    "mapforge: win866.xlt: Permission denied\n",
                    5,
                    false},
                   {"unreadable input",
                    {"secret.bin"},
                    "Runtime error 005 at 0002:0010.\r\n",
                    "mapforge: secret.bin: Permission denied\n",
                    5,
                    true},
                   {"input is a directory",
                    {"subdir"},
                    "Runtime error 005 at 0002:0010.\r\n",
                    "mapforge: subdir: Is a directory\n",
                    5,
                    false},
               });
}

}  // namespace
}  // namespace kv::test
