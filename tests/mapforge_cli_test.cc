// Black-box tests of the mapforge executable: exact console bytes, exit
// status, the table written, and files left untouched when a run fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/xlat_fixtures.h"

namespace kv::test {
namespace {

const std::string kMapforge = ProgramPath("KV_MAPFORGE", KV_MAPFORGE);
const std::string kBanner =
    "\r\nWindows XLAT file to Korvane XLT file Converter\r\nVersion 1.0\r\n\r\n";
const std::string kUsage = "Usage:\r\n  Mapforge <xlat###.bin>\r\n";
const std::string kOldTable = Hex("80 41 41 80");

RunResult Mapforge(const std::string& cwd, const std::vector<std::string>& args,
                   RunOptions options = {}) {
  options.cwd = cwd;
  return RunProgram(kMapforge, args, options);
}

// An identity table with one byte changed.
std::string TableWith(std::size_t position, char byte) {
  std::string table = IdentityTable();
  table[position] = byte;
  return table;
}

// Every conversion starts beside an existing win866.xlt, which only a table
// with the id 866 may replace. Read through a pipe, which has no size, a
// file is judged by the length it turns out to have, as a file on disk.
TEST(MapforgeCli, ConversionsAndTheirReports) {
  const std::string invalid = "Invalid input file.\r\n\r\n";
  struct Case {
    const char* name;
    std::string input;
    std::string out;  // after the banner
    int status;
    const char* written;  // the table's name, or nullptr when none is written
    std::string table;    // its bytes, as hex
  } cases[] = {
      {"-1: empty file", "", invalid, 1, nullptr, ""},
      {"-1: three bytes", Hex("01 00 62"), invalid, 1, nullptr, ""},
      {"-3: length word not size - 2", Hex("03 00 62 03"), invalid, 1, nullptr, ""},
      {"-3: length word 0", Hex("00 00 62 03"), invalid, 1, nullptr, ""},
      {"-3: length word 1", Hex("01 00 62 03 00"), invalid, 1, nullptr, ""},
      {"-5: 513-byte table", XlatFile(866, std::string(513, '\x80')), invalid, 1, nullptr, ""},
      {"-5: the longest length word", XlatFile(866, std::string(0xFFFD, '\x80')), invalid, 1,
       nullptr, ""},
      {"-3: longer than any length word", Hex("FF FF 62 03") + std::string(70000, '\x80'), invalid,
       1, nullptr, ""},
      {"-10: empty table", Hex("02 00 62 03"), invalid, 1, nullptr, ""},
      {"-10: 512-byte table", XlatFile(866, std::string(512, '\x80')), invalid, 1, nullptr, ""},
      {"-10: 321-byte table", XlatFile(866, IdentityTable() + "x"), invalid, 1, nullptr, ""},
      {"identity table", XlatFile(866, IdentityTable()),
       "Creating win866.xlt file.\r\nSuccessful.\r\n\r\n", 0, "win866.xlt", ""},
      {"LF becomes CR", XlatFile(866, TableWith(10, '\x0D')),
       "Creating win866.xlt file.\r\nSuccessful.\r\n\r\n", 0, "win866.xlt", "0A 0D"},
      {"table id 0", XlatFile(0, TableWith(32, 'A')),
       "Creating win0.xlt file.\r\nSuccessful.\r\n\r\n", 0, "win0.xlt", "80 41"},
      {"table id 1251", XlatFile(1251, TableWith(159, '\x00')),
       "Creating win1251.xlt file.\r\nSuccessful.\r\n\r\n", 0, "win1251.xlt", "FF 00"},
      {"table id 65535", XlatFile(65535, IdentityTable()),
       "Creating win65535.xlt file.\r\nSuccessful.\r\n\r\n", 0, "win65535.xlt", ""},
  };
  for (const auto& c : cases) {
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (piped ? ", piped" : ""));
      if (piped && TargetIsWindows()) continue;  // a POSIX shell's pipe
      TempDir dir;
      WriteFile(dir / "xlat.bin", c.input);
      WriteFile(dir / "win866.xlt", kOldTable);
      std::vector<std::string> expected_files = {"win866.xlt", "xlat.bin"};
      if (c.written && std::string(c.written) != "win866.xlt") {
        expected_files.insert(expected_files.begin(), c.written);
      }

      RunOptions options;
      options.cwd = dir.path();
      RunResult run =
          piped ? RunProgram("/bin/sh", {"-c", "cat xlat.bin | exec \"$0\" /dev/stdin", kMapforge},
                             options)
                : Mapforge(dir.path(), {"xlat.bin"});
      EXPECT_EQ(run.out, kBanner + c.out);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(dir.List(), expected_files);
      if (c.written) {
        EXPECT_EQ(ToHex(ReadFile(dir / c.written)), c.table);
      }
      if (!c.written || std::string(c.written) != "win866.xlt") {
        EXPECT_EQ(ReadFile(dir / "win866.xlt"), kOldTable);
      }
      EXPECT_EQ(ReadFile(dir / "xlat.bin"), c.input);
    }
  }
}

const std::string kTryHelp = "Try 'mapforge --help' for more information.\n";

// The usage text on standard output and status 0 as ever, then what was
// wrong on standard error.
TEST(MapforgeCli, UsageForAnyOtherNumberOfArguments) {
  TempDir dir;
  WriteFile(dir / "a", XlatFile(866, IdentityTable()));
  WriteFile(dir / "b", XlatFile(866, IdentityTable()));
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  } cases[] = {
      {{}, "the XLAT file to convert is missing"},           {{"a", "b"}, "a second file name 'b'"},
      {{"a", "b", "c"}, "a second file name 'b'"},           {{"-v", "a"}, "unknown option '-v'"},
      {{"--from", "1251"}, "option '--from' needs '=NAME'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult run = Mapforge(dir.path(), c.args);
    EXPECT_EQ(run.out, kBanner + kUsage + "\r\n");
    EXPECT_EQ(run.err, "mapforge: " + c.fault + "\n" + kTryHelp);
    EXPECT_EQ(run.status, 0);
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a", "b"}));
}

// One argument that names no file but looks like an option: the runtime
// error of the missing file as ever, then the fault and the pointer to --help.
TEST(MapforgeCli, AnOptionItDoesNotKnowIsAMissingFileAndAFault) {
  TempDir dir;
  RunResult run = Mapforge(dir.path(), {"-h"});
  EXPECT_EQ(run.out, kBanner + "Runtime error 002 at 0002:0010.\r\n");
  EXPECT_EQ(run.err,
            "mapforge: -h: No such file or directory\nmapforge: unknown option '-h'\n" + kTryHelp);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(dir.List().empty());
}

// The bundled Windows-1251 to code page 866 table: every code from 128 up
// changes, the Russian letters by the code pages' layouts.
TEST(MapforgeCli, ConvertsTheBundledSample) {
  TempDir dir;
  RunResult run = Mapforge(dir.path(), {KV_SOURCE_DIR "/examples/xlat866.bin"});
  EXPECT_EQ(run.out, kBanner + "Creating win866.xlt file.\r\nSuccessful.\r\n\r\n");
  EXPECT_EQ(run.status, 0);
  const std::string table = ReadFile(dir / "win866.xlt");
  ASSERT_EQ(table.size(), 256u);
  std::string letters;  // А to Я, а to п, р to я
  for (int code = 0xC0; code < 0x100; ++code) {
    letters.push_back(static_cast<char>(code));
    letters.push_back(static_cast<char>(code < 0xF0 ? code - 0x40 : code - 0x10));
  }
  EXPECT_EQ(ToHex(table.substr(128)), ToHex(letters));
  EXPECT_EQ(ToHex(table.substr(0x28 * 2, 2)), "A8 F0");  // Ё
  EXPECT_EQ(ToHex(table.substr(0x38 * 2, 2)), "B8 F1");  // ё
  EXPECT_EQ(ToHex(table.substr(0x39 * 2, 2)), "B9 FC");  // №
  EXPECT_EQ(ToHex(table.substr(0x20 * 2, 2)), "A0 FF");  // no-break space
}

// The input is only read: a read-only XLAT file converts, also for a user
// that root's override of permissions does not cover.
TEST(MapforgeCli, ReadOnlyInputConverts) {
  TempDir dir;
  const std::string input = XlatFile(866, TableWith(10, '\x0D'));
  WriteFile(dir / "xlat.bin", input, 0444);
  RunOptions options;
  options.as_nobody = !TargetIsWindows();  // Windows has no POSIX users
  RunResult run = Mapforge(dir.path(), {"xlat.bin"}, options);
  EXPECT_EQ(run.out, kBanner + "Creating win866.xlt file.\r\nSuccessful.\r\n\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "win866.xlt")), "0A 0D");
  EXPECT_EQ(ReadFile(dir / "xlat.bin"), input);
  EXPECT_EQ(ModeOf(dir / "xlat.bin"), 0444u);
}

// A failed file operation stops the run at once with "Runtime error NNN at
// SSSS:OOOO." and the DOS error number as status: no report line, no
// closing line, no table and no temporary file; an existing table stays.
TEST(MapforgeCli, RuntimeErrorsStopAtTheFailingOperation) {
  const std::string creating = "Creating win866.xlt file.\r\n";
  struct Case {
    const char* name;
    const char* input;  // the argument
    bool as_nobody;
    std::string out;  // after the banner
    int status;
  } cases[] = {
      {"missing input", "missing.bin", false, "Runtime error 002 at 0002:0010.\r\n", 2},
      {"missing directory", "nodir/xlat.bin", false,
       "Runtime error 00" + std::to_string(MissingDirectoryError()) + " at 0002:0010.\r\n",
       MissingDirectoryError()},
      {"file as directory", "xlat.bin/x", false, "Runtime error 003 at 0002:0010.\r\n", 3},
      {"input is a directory", "subdir", false, "Runtime error 005 at 0002:0010.\r\n", 5},
      {"unreadable input", "secret.bin", true, "Runtime error 005 at 0002:0010.\r\n", 5},
      {"read-only table", "xlat.bin", false, creating + "Runtime error 005 at 0003:0010.\r\n", 5},
      {"read-only table, unprivileged", "xlat.bin", true,
       creating + "Runtime error 005 at 0003:0010.\r\n", 5},
  };
  const std::string input = XlatFile(866, TableWith(10, '\x0D'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_nobody && TargetIsWindows()) continue;  // no POSIX users to drop to
    TempDir dir;
    WriteFile(dir / "xlat.bin", input);
    WriteFile(dir / "secret.bin", input, 0);
    WriteFile(dir / "win866.xlt", kOldTable, 0444);
    ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
    const std::vector<std::string> before = dir.List();
    RunOptions options;
    options.as_nobody = c.as_nobody;
    RunResult run = Mapforge(dir.path(), {c.input}, options);
    EXPECT_EQ(run.out, kBanner + c.out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(dir.List(), before);
    EXPECT_EQ(ReadFile(dir / "win866.xlt"), kOldTable);
  }
}

TEST(MapforgeCli, TableNameTakenByADirectory) {
  TempDir dir;
  WriteFile(dir / "xlat.bin", XlatFile(866, IdentityTable()));
  ASSERT_EQ(::mkdir((dir / "win866.xlt").c_str(), 0755), 0);
  RunResult run = Mapforge(dir.path(), {"xlat.bin"});
  EXPECT_EQ(run.out, kBanner + "Creating win866.xlt file.\r\nRuntime error 005 at 0003:0010.\r\n");
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"win866.xlt", "xlat.bin"}));
}

}  // namespace
}  // namespace kv::test
