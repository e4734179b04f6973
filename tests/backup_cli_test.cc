// --backup and --suffix in every program (Bookvert both ways, Mapforge from
// an XLAT file and from two character sets, Tabflip): each CONTROL against
// no backup, a simple one and numbered ones; the environment's part; a run
// that fails makes no backup; a backup that cannot be made fails the run and
// leaves everything as it was. The console of a run with backups is the
// console of the same run without them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/bookvert_cli.h"
#include "tests/fault_matrix.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

using namespace std::string_literals;

// Each tool of the fault matrix on a small input, and Mapforge's tables
// from character sets.
std::vector<Tool> BackupTools() {
  std::vector<Tool> tools = Tools();
  for (Tool& tool : tools) {
    const std::string name = tool.name;
    if (name == "bookvert") tool.input = [] { return LargePhonebook(2, 3); };
    if (name == "bookvert_R") tool.input = [] { return "D: Family\r\nN: Ivan\r\nT: 123\r\n"s; };
    if (name == "tabflip") tool.input = [] { return Hex("80 41 81 42 F0 45"); };
  }
  Tool sets = *std::find_if(tools.begin(), tools.end(),
                            [](const Tool& tool) { return std::string(tool.name) == "mapforge"; });
  sets.name = "mapforge_sets";
  sets.input_name = "unused";
  sets.input = [] { return ""s; };
  sets.args = [](const std::string&, const std::string& out) {
    return std::vector{"--from=1251"s, "--to=866"s, out};
  };
  sets.output_name = "out.xlt";
  sets.names_output = true;
  tools.push_back(sets);
  return tools;
}

// The tool with `options` before its own arguments.
Tool WithOptions(const Tool& tool, const std::vector<std::string>& options) {
  Tool with = tool;
  with.args = [args = tool.args, options](const std::string& in, const std::string& out) {
    std::vector<std::string> all = options;
    for (const std::string& arg : args(in, out)) all.push_back(arg);
    return all;
  };
  return with;
}

// Backups already beside the target, by the suffix of their names.
enum class Existing { kNone, kSimple, kNumbered };
const std::map<Existing, std::vector<std::string>> kExistingSuffixes = {
    {Existing::kNone, {}},
    {Existing::kSimple, {"~"}},
    {Existing::kNumbered, {".~1~", ".~9~"}},
};

struct BackupCase {
  std::vector<std::string> options;
  std::map<std::string, std::string> env;
  // The suffix of the backup made when there are none, a simple one and
  // numbered ones; "" for none.
  std::string made[3];
};

const BackupCase kCases[] = {
    {{"--backup=none"}, {}, {"", "", ""}},
    {{"--backup=off"}, {}, {"", "", ""}},
    {{"--backup=numbered"}, {}, {".~1~", ".~1~", ".~10~"}},
    {{"--backup=t"}, {}, {".~1~", ".~1~", ".~10~"}},
    {{"--backup=existing"}, {}, {"~", "~", ".~10~"}},
    {{"--backup=nil"}, {}, {"~", "~", ".~10~"}},
    {{"--backup=simple"}, {}, {"~", "~", "~"}},
    {{"--backup=never"}, {}, {"~", "~", "~"}},
    // An unambiguous beginning of a word.
    {{"--backup=nu"}, {}, {".~1~", ".~1~", ".~10~"}},
    // Without CONTROL: VERSION_CONTROL's, else existing.
    {{"--backup"}, {}, {"~", "~", ".~10~"}},
    {{"--backup"}, {{"VERSION_CONTROL", "numbered"}}, {".~1~", ".~1~", ".~10~"}},
    {{"--backup"}, {{"VERSION_CONTROL", "never"}}, {"~", "~", "~"}},
    {{"--backup=simple"}, {{"VERSION_CONTROL", "numbered"}}, {"~", "~", "~"}},
    {{"--backup=none", "--backup"}, {}, {"~", "~", ".~10~"}},
    {{"--backup", "--backup=none"}, {}, {"", "", ""}},
    // The suffix: --suffix implies --backup; SIMPLE_BACKUP_SUFFIX when it
    // is not given.
    {{"--suffix=.bak"}, {}, {".bak", ".bak", ".~10~"}},
    {{"--backup=simple", "--suffix=.bak"}, {}, {".bak", ".bak", ".bak"}},
    {{"--backup=simple"}, {{"SIMPLE_BACKUP_SUFFIX", ".old"}}, {".old", ".old", ".old"}},
    {{"--suffix=.bak"}, {{"SIMPLE_BACKUP_SUFFIX", ".old"}}, {".bak", ".bak", ".~10~"}},
    {{"--backup=simple"}, {{"SIMPLE_BACKUP_SUFFIX", "a/b"}}, {"~", "~", "~"}},
    {{"--backup=none", "--suffix=.bak"}, {}, {"", "", ""}},
    // Without the options the environment changes nothing.
    {{}, {{"VERSION_CONTROL", "numbered"}, {"SIMPLE_BACKUP_SUFFIX", ".old"}}, {"", "", ""}},
};

std::string BackupBytes(const std::string& suffix) { return "backup " + suffix; }

std::string Describe(const BackupCase& backup_case) {
  std::string text;
  for (const std::string& option : backup_case.options) text += option + " ";
  for (const auto& [name, value] : backup_case.env)
    text.append(name).append("=").append(value) += " ";
  return text.empty() ? "(no option)" : text;
}

class Backups : public testing::TestWithParam<Tool> {};

// The environment of a case: its variables, and no other VERSION_CONTROL
// or SIMPLE_BACKUP_SUFFIX.
RunOptions CaseOptions(const BackupCase& backup_case, const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  options.env = backup_case.env;
  for (const char* name : {"VERSION_CONTROL", "SIMPLE_BACKUP_SUFFIX"}) {
    if (backup_case.env.count(name) == 0) options.unset_env.emplace_back(name);
  }
  return options;
}

// One run of the table: a scratch directory with the target and the
// backups already there, and the files it should hold afterwards.
struct TableRun {
  std::string what;
  TempDir dir;
  std::map<std::string, std::string> expected;
  std::unique_ptr<Process> process;
};

// Every case against every state: the output in place, the console as
// without backups, the old target under the backup's name and every other
// backup as it was. The three states of a case run side by side (under
// Wine a run takes most of a second).
TEST_P(Backups, Table) {
  const Tool& tool = GetParam();
  const Reference reference = ReferenceRun(tool);
  for (const BackupCase& backup_case : kCases) {
    std::vector<std::unique_ptr<TableRun>> runs;
    for (const Existing existing : {Existing::kNone, Existing::kSimple, Existing::kNumbered}) {
      const std::vector<std::string>& suffixes = kExistingSuffixes.at(existing);
      const std::string& made = backup_case.made[static_cast<int>(existing)];
      auto run = std::make_unique<TableRun>();
      run->what = Describe(backup_case) + "with " + std::to_string(suffixes.size()) +
                  " backups there, making " + (made.empty() ? "none" : made);
      const TempDir& dir = run->dir;
      run->expected[tool.input_name] = tool.input();
      run->expected[tool.output_name] = kOldBytes;
      for (const std::string& suffix : suffixes) {
        run->expected[tool.output_name + suffix] = BackupBytes(suffix);
      }
      for (const auto& [name, bytes] : run->expected) WriteFile(dir / name, bytes);
      if (!made.empty()) run->expected[tool.output_name + made] = kOldBytes;
      run->expected[tool.output_name] = reference.output;
      run->process = std::make_unique<Process>(
          tool.program,
          WithOptions(tool, backup_case.options).args(tool.input_name, tool.output_name),
          CaseOptions(backup_case, dir.path()));
      runs.push_back(std::move(run));
    }
    for (const auto& run : runs) {
      SCOPED_TRACE(run->what);
      const RunResult result = run->process->Wait();
      EXPECT_EQ(result.status, 0) << result.out << result.err;
      EXPECT_EQ(result.out, reference.console.out);
      EXPECT_EQ(result.err, reference.console.err);
      std::map<std::string, std::string> files;
      for (const std::string& name : run->dir.List()) files[name] = ReadFile(run->dir / name);
      EXPECT_EQ(files, run->expected);
    }
  }
}

// A backup is a second name of the old file: its bytes and its mode.
TEST_P(Backups, KeepsTheOldFile) {
  const Tool& tool = GetParam();
  const Tool with = WithOptions(tool, {"--backup=numbered"});
  Scene scene(with);
  ASSERT_EQ(::chmod((scene.dir() / tool.output_name).c_str(), 0640), 0);
  const RunResult run = scene.Run(tool.input_name, tool.output_name);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(scene.dir() / (tool.output_name + ".~1~")), kOldBytes);
  if (!TargetIsWindows()) {
    EXPECT_EQ(ModeOf(scene.dir() / (tool.output_name + ".~1~")) & 0777, 0640u);
    EXPECT_EQ(ModeOf(scene.dir() / tool.output_name) & 0777, 0640u);
  }
}

// A new target has nothing to keep.
TEST_P(Backups, NewTargetMakesNone) {
  const Tool& tool = GetParam();
  const Tool with = WithOptions(tool, {"--backup=numbered"});
  Scene scene(with);
  ASSERT_EQ(::unlink((scene.dir() / tool.output_name).c_str()), 0);
  const RunResult run = scene.Run(tool.input_name, tool.output_name);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(scene.dir().List().size(), 2u) << testing::PrintToString(scene.dir().List());
}

// A run that fails (here the disk fills) leaves the target and every backup
// as they were, and makes none.
TEST_P(Backups, FailedRunMakesNone) {
  const Tool& tool = GetParam();
  for (const char* option : {"--backup=numbered", "--backup=simple", "--backup=existing"}) {
    SCOPED_TRACE(option);
    const Tool with = WithOptions(tool, {option});
    Scene scene(with);
    WriteFile(scene.dir() / (tool.output_name + "~"), BackupBytes("~"));
    RunOptions options;
    options.file_size_limit = 1;
    options.ignore_sigxfsz = true;
    const RunResult run = scene.Run(tool.input_name, tool.output_name, options);
    EXPECT_EQ(run.status, tool.cannot_write) << run.out << run.err;
    scene.ExpectUntouched(scene.dir() / tool.output_name);
    EXPECT_EQ(ReadFile(scene.dir() / (tool.output_name + "~")), BackupBytes("~"));
  }
}

// The status of a write that the system refuses: Bookvert's failed write,
// the others' DOS "access denied".
int DeniedWriteStatus(const Tool& tool) { return tool.cannot_write == 4 ? 4 : 5; }

// What the program prints when its output cannot be put in place because
// of the backup `backup`: the write failure, with the backup's name in the
// reason.
std::string DeniedReason(const Tool& tool, const std::string& backup, const char* reason) {
  const std::string name = tool.name;  // "bookvert_R" is bookvert
  return name.substr(0, name.find('_')) + ": " + backup + ": " + reason + "\n";
}

// A backup name that is taken by a directory: the run fails as a write that
// the system refuses, before the target is touched, and says which name.
TEST_P(Backups, BackupNameIsADirectory) {
  const Tool& tool = GetParam();
  const Reference reference = ReferenceRun(tool);
  const Tool with = WithOptions(tool, {"--backup=simple"});
  Scene scene(with);
  const std::string backup = tool.output_name + "~";
  ASSERT_EQ(::mkdir((scene.dir() / backup).c_str(), 0755), 0);
  const RunResult run = scene.Run(tool.input_name, tool.output_name);
  EXPECT_EQ(run.status, DeniedWriteStatus(tool)) << run.out << run.err;
  // The runtime error goes to standard output in Tabflip too.
  const std::string& console = run.out;
  EXPECT_NE(console.find(tool.cannot_write == 4 ? "Error writing " + tool.output_name
                                                : "Runtime error 005 at "s),
            std::string::npos)
      << console;
  if (!TargetIsWindows()) {
    EXPECT_NE(run.err.find(DeniedReason(tool, backup, "Is a directory")), std::string::npos)
        << run.err;
  }
  scene.ExpectUntouched(scene.dir() / tool.output_name);
  EXPECT_TRUE(ListDirectory(scene.dir() / backup).empty());
}

// A simple backup named like the run's input would replace the input:
// refused as a write the system refuses, with nothing written.
TEST_P(Backups, BackupThatWouldReplaceTheInput) {
  const Tool& tool = GetParam();
  if (std::string(tool.name) == "mapforge_sets") GTEST_SKIP() << "reads no file";
  for (const char* option : {"--backup=simple", "--backup=existing"}) {
    SCOPED_TRACE(option);
    const Tool with = WithOptions(tool, {option});
    Scene scene(with);
    const std::string input = tool.output_name + "~";
    WriteFile(scene.dir() / input, tool.input());
    const RunResult run = scene.Run(input, tool.output_name);
    EXPECT_EQ(run.status, DeniedWriteStatus(tool)) << run.out << run.err;
    EXPECT_NE(run.err.find(DeniedReason(tool, input,
                                        "the input of this run: its backup would replace it, "
                                        "so nothing is written")),
              std::string::npos)
        << run.err;
    scene.ExpectUntouched(scene.dir() / tool.output_name);
    EXPECT_EQ(ReadFile(scene.dir() / input), tool.input());
  }
}

// An older backup that may not be replaced (another user's, in a sticky
// directory): the output was already in place, and is taken back, so that
// the target holds its old file again, under its name, and nothing else is
// left.
TEST_P(Backups, BackupThatMayNotBeReplaced) {
  KV_SKIP_ON_WINDOWS("POSIX users and sticky directories");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  const Tool& tool = GetParam();
  const Tool with = WithOptions(tool, {"--backup=simple"});
  Scene scene(with);
  const std::string backup = tool.output_name + "~";
  WriteFile(scene.dir() / backup, BackupBytes("~"));
  ASSERT_EQ(::chmod(scene.dir().path().c_str(), 01777), 0);
  for (const std::string& name : {tool.input_name, tool.output_name}) {
    ASSERT_EQ(::chown((scene.dir() / name).c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chown((scene.dir() / backup).c_str(), kNobody + 1, kNobody + 1), 0);
  RunOptions options;
  options.as_nobody = true;
  const RunResult run = scene.Run(tool.input_name, tool.output_name, options);
  EXPECT_EQ(run.status, DeniedWriteStatus(tool)) << run.out << run.err;
  EXPECT_NE(run.err.find(DeniedReason(tool, backup, "Operation not permitted")), std::string::npos)
      << run.err;
  scene.ExpectUntouched(scene.dir() / tool.output_name);
  EXPECT_EQ(ReadFile(scene.dir() / backup), BackupBytes("~"));
}

// An output name that is a symbolic link: the file it names is replaced
// and backed up beside itself; the link stays a link.
TEST_P(Backups, BesideTheFileALinkNames) {
  KV_SKIP_ON_WINDOWS("symbolic links");
  const Tool& tool = GetParam();
  if (!tool.names_output) GTEST_SKIP() << tool.name << " always writes to the working directory";
  const Tool with = WithOptions(tool, {"--backup=numbered"});
  Scene scene(with);
  ASSERT_EQ(::mkdir((scene.dir() / "real").c_str(), 0755), 0);
  WriteFile(scene.dir() / "real/table", kOldBytes);
  ASSERT_EQ(::symlink("real/table", (scene.dir() / "link").c_str()), 0);
  const RunResult run = scene.Run(tool.input_name, "link");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(scene.dir() / "real/table.~1~"), kOldBytes);
  EXPECT_EQ(ListDirectory(scene.dir() / "real"), (std::vector<std::string>{"table", "table.~1~"}));
  struct stat info;
  ASSERT_EQ(::lstat((scene.dir() / "link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Another user's file that this user may write but not read: the system
// refuses a hard link to it (fs.protected_hardlinks), and a copy cannot
// read it, so no backup can be made and the run fails with the file as it
// was (without --backup it would be replaced).
TEST_P(Backups, OldFileThatCannotBeRead) {
  KV_SKIP_ON_WINDOWS("POSIX users and modes");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  if (ReadFile("/proc/sys/fs/protected_hardlinks") != "1\n") {
    GTEST_SKIP() << "links to files one may not read are not refused here";
  }
  const Tool& tool = GetParam();
  const Tool with = WithOptions(tool, {"--backup=numbered"});
  Scene scene(with);
  const std::string target = scene.dir() / tool.output_name;
  ASSERT_EQ(::chown(target.c_str(), kNobody + 1, kNobody + 1), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0622), 0);
  RunOptions options;
  options.as_nobody = true;
  const RunResult run = scene.Run(tool.input_name, tool.output_name, options);
  EXPECT_EQ(run.status, DeniedWriteStatus(tool)) << run.out << run.err;
  EXPECT_NE(run.err.find(DeniedReason(tool, tool.output_name + ".~1~", "Permission denied")),
            std::string::npos)
      << run.err;
  scene.ExpectUntouched(target);
}

// A device or a stream is written, not replaced: there is nothing to keep.
TEST_P(Backups, DeviceGetsNone) {
  const Tool& tool = GetParam();
  if (!tool.names_output) GTEST_SKIP() << tool.name << " always writes to the working directory";
  const Tool with = WithOptions(tool, {"--backup=numbered"});
  Scene scene(with);
  const RunResult run = scene.Run(tool.input_name, NullDevice());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

struct FaultCase {
  std::vector<std::string> options;
  std::map<std::string, std::string> env;
  std::string fault;  // the line on standard error, after "program: "
};

const std::string kValidWords = "; valid are none, off, numbered, t, existing, nil, simple, never";

const FaultCase kFaults[] = {
    {{"--backup=x"}, {}, "invalid argument 'x' for '--backup'" + kValidWords},
    {{"--backup=n"}, {}, "ambiguous argument 'n' for '--backup'" + kValidWords},
    {{"--backup="}, {}, "ambiguous argument '' for '--backup'" + kValidWords},
    {{"--backup=simple", "--backup=Simple"},
     {},
     "invalid argument 'Simple' for '--backup'" + kValidWords},
    {{"--backup"},
     {{"VERSION_CONTROL", "x"}},
     "invalid argument 'x' for 'VERSION_CONTROL'" + kValidWords},
    {{"--suffix"}, {}, "option '--suffix' needs '=SUFFIX'"},
    {{"--suffix="},
     {},
     "invalid suffix '' for '--suffix': a backup is kept beside its file, under a longer name"},
    {{"--backup", "--suffix=../x"},
     {},
     "invalid suffix '../x' for '--suffix': a backup is kept beside its file, under a longer name"},
};

// Without its last two lines: the fault and the pointer to --help.
std::string WithoutFault(const std::string& err) {
  std::size_t end = err.size();
  for (int lines = 0; lines < 3 && end > 0; ++lines) end = err.rfind('\n', end - 1);
  return end == std::string::npos ? "" : err.substr(0, end + 1);
}

// A CONTROL or SUFFIX that cannot be used is a fault of the command line:
// the usage text as for a command line without file names, then the fault,
// status 1, and nothing written.
TEST_P(Backups, UsageFaults) {
  const Tool& tool = GetParam();
  const std::string name = tool.name;
  const std::string program = name.substr(0, name.find('_'));
  TempDir empty;
  RunOptions in_empty;
  in_empty.cwd = empty.path();
  const RunResult usage = RunProgram(tool.program, {}, in_empty);
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.fault);
    const Tool with = WithOptions(tool, fault.options);
    Scene scene(with);
    RunOptions options;
    options.env = fault.env;
    const RunResult run = scene.Run(tool.input_name, tool.output_name, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, usage.out);
    std::string expected = WithoutFault(usage.err);
    expected.append(program).append(": ").append(fault.fault).append("\n");
    expected.append("Try '").append(program).append(" --help' for more information.\n");
    EXPECT_EQ(run.err, expected);
    scene.ExpectUntouched(scene.dir() / tool.output_name);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, Backups, testing::ValuesIn(BackupTools()),
                         [](const testing::TestParamInfo<Tool>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A phone book whose protected directory "Bank" (password "pw") holds an
// entry: what no listing carries.
std::string LockedPhonebook() {
  return Hex(
      "D3 14 01 00 0A 00 0A 00"        // file header: 1 directory
      "8A 20 04 'Bank' 00 00 02 'pw'"  // directory: name, field 1, field 2, password
      "D3 14 02 00 0A 00 0A 00"        // entry collection: 2 entries
      "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00"  // Sub-Dir entry
      "A2 1C 01 '1' 04 'Card' 00 00"                    // entry: T, name, field 1, field 2
      "01"                                              // flag byte of the entries
      "01");                                            // flag byte of the file
}

// Compiling over a phone book whose protected directories hold entries keeps
// the old one though no backup was asked for, as --backup=existing would,
// and says so on standard error naming the backup; standard output and the
// status are those of the same run with --backup=none, which keeps none.
TEST(BookvertUnaskedBackup, KeepsWhatAListingCannotHold) {
  const std::string kept_warning =
      "bookvert: warning: kv.phn has 1 password-protected directory holding entries, which a "
      "listing cannot hold; it is kept as ";
  const std::string emptied =
      "bookvert: warning: kv.phn had 1 password-protected directory holding entries; a listing "
      "cannot hold those, so it is now empty\n";
  struct Case {
    const char* name;
    std::string old_book;
    std::vector<std::string> beside;  // backups there before, each holding "older"
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
    std::string made;  // the backup that holds the old phone book; "" for none
    bool announced;    // the unasked backup is said
  } cases[] = {
      {"kept simple", LockedPhonebook(), {}, {}, {}, "kv.phn~", true},
      {"over an older simple one", LockedPhonebook(), {"kv.phn~"}, {}, {}, "kv.phn~", true},
      {"numbered beside numbered ones",
       LockedPhonebook(),
       {"kv.phn.~2~"},
       {},
       {},
       "kv.phn.~3~",
       true},
      {"the environment's suffix",
       LockedPhonebook(),
       {},
       {},
       {{"SIMPLE_BACKUP_SUFFIX", ".old"}},
       "kv.phn.old",
       true},
      {"--backup=none keeps none", LockedPhonebook(), {}, {"--backup=none"}, {}, "", false},
      {"an asked backup is not announced",
       LockedPhonebook(),
       {},
       {"--backup=numbered"},
       {},
       "kv.phn.~1~",
       false},
      {"nothing a listing loses", WorkBobPhonebook(), {}, {}, {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.lst", "D: Bank\r\n");
    WriteFile(dir / "kv.phn", c.old_book);
    for (const std::string& name : c.beside) WriteFile(dir / name, "older");
    RunOptions options;
    options.env = c.env;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-R", "in.lst"});
    const RunResult run = Bookvert(dir, args, options);
    EXPECT_EQ(run.status, 0);

    TempDir plain_dir;
    WriteFile(plain_dir / "in.lst", "D: Bank\r\n");
    WriteFile(plain_dir / "kv.phn", c.old_book);
    const RunResult plain = Bookvert(plain_dir, {"--backup=none", "-R", "in.lst"});
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(ReadFile(dir / "kv.phn"), ReadFile(plain_dir / "kv.phn"));

    std::vector<std::string> expected_names = {"in.lst", "kv.phn"};
    for (const std::string& name : c.beside) expected_names.push_back(name);
    if (!c.made.empty()) {
      EXPECT_EQ(ReadFile(dir / c.made), c.old_book);
      expected_names.push_back(c.made);
    }
    std::sort(expected_names.begin(), expected_names.end());
    expected_names.erase(std::unique(expected_names.begin(), expected_names.end()),
                         expected_names.end());
    EXPECT_EQ(dir.List(), expected_names);
    const std::string lost = c.old_book == LockedPhonebook() ? emptied : "";
    std::string expected_err;
    if (c.announced) {
      expected_err.append(kept_warning).append(c.made).append(" (--backup=none keeps no backup)\n");
    }
    expected_err += lost;
    EXPECT_EQ(run.err, expected_err);
  }
}

// A listing that cannot be compiled replaces nothing and keeps no backup.
TEST(BookvertUnaskedBackup, NoneWhenNothingIsReplaced) {
  TempDir dir;
  WriteFile(dir / "bad.lst", "X: bad\r\n");
  WriteFile(dir / "kv.phn", LockedPhonebook());
  const RunResult run = Bookvert(dir, {"-R", "bad.lst"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(ReadFile(dir / "kv.phn"), LockedPhonebook());
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"bad.lst", "kv.phn"}));
}

}  // namespace
}  // namespace kv::test
