// The fault matrix: every program against every way its files can fail it.
// Whatever the fault, the target keeps its bytes (or stays missing), no
// temporary file is left behind, and the exit status and the console say
// what happened. A target that is replaced keeps its mode.
#include "tests/fault_matrix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {
namespace {

void ExpectConsole(const RunResult& run, const Console& console) {
  EXPECT_EQ(run.out, console.out);
  EXPECT_EQ(run.err, console.err);
}

TEST_P(FaultMatrix, ReadOnlyExistingTarget) {
  const Tool& tool = GetParam();
  Scene scene(tool);
  ::chmod((scene.dir() / tool.output_name).c_str(), 0444);
  RunResult run = scene.Run(tool.input_name, tool.output_name);
  ExpectConsole(run, tool.denied(tool.output_name));
  EXPECT_EQ(run.status, tool.cannot_open);
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

// The target's directory is read-only for the user: no temporary file can
// be made beside the target, whether it exists or not.
TEST_P(FaultMatrix, ReadOnlyTargetDirectory) {
  KV_SKIP_ON_WINDOWS("POSIX users and directory modes");
  const Tool& tool = GetParam();
  for (const bool target_exists : {true, false}) {
    SCOPED_TRACE(target_exists ? "existing target" : "new target");
    Scene scene(tool);
    const std::string locked = scene.dir() / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0777), 0);
    if (target_exists) WriteFile(locked + "/" + tool.output_name, kOldBytes, 0666);
    ::chmod(locked.c_str(), 0555);
    RunOptions options;
    options.as_nobody = true;
    const std::string output = tool.names_output ? "locked/" + tool.output_name : tool.output_name;
    RunResult run = tool.names_output ? scene.Run(tool.input_name, output, options)
                                      : scene.Run("../" + tool.input_name, "", options, locked);
    ExpectConsole(run, tool.denied(output));
    EXPECT_EQ(run.status, tool.cannot_open);
    ::chmod(locked.c_str(), 0777);
    if (target_exists) {
      EXPECT_EQ(ReadFile(locked + "/" + tool.output_name), kOldBytes);
      EXPECT_EQ(ListDirectory(locked), std::vector<std::string>{tool.output_name});
    } else {
      EXPECT_EQ(ListDirectory(locked), std::vector<std::string>{});
    }
  }
}

// A replaced target keeps its permission bits, and none of its old bytes
// (it was longer than the output).
TEST_P(FaultMatrix, ReplacedTargetKeepsItsMode) {
  const Tool& tool = GetParam();
  const Reference reference = ReferenceRun(tool);
  Scene scene(tool);
  const std::string target = scene.dir() / tool.output_name;
  WriteFile(target, reference.output + kOldBytes, 0600);
  const std::vector<std::string> before = scene.dir().List();
  RunResult run = scene.Run(tool.input_name, tool.output_name);
  ExpectConsole(run, reference.console);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(ReadFile(target) == reference.output);
  if (!TargetIsWindows()) {  // POSIX modes only
    EXPECT_EQ(ModeOf(target), 0600u);
  }
  EXPECT_EQ(scene.dir().List(), before);
}

TEST_P(FaultMatrix, NewTargetGetsTheUmaskedMode) {
  KV_SKIP_ON_WINDOWS("umask and POSIX modes");
  const Tool& tool = GetParam();
  Scene scene(tool);
  const std::string target = scene.dir() / tool.output_name;
  ASSERT_EQ(::unlink(target.c_str()), 0);
  RunOptions options;
  options.umask_value = 027;
  RunResult run = scene.Run(tool.input_name, tool.output_name, options);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ModeOf(target), 0640u);
}

TEST_P(FaultMatrix, MissingDirectory) {
  const Tool& tool = GetParam();
  if (!tool.names_output) GTEST_SKIP() << tool.name << " always writes to the working directory";
  Scene scene(tool);
  RunResult run = scene.Run(tool.input_name, "missing/" + tool.output_name);
  // Bookvert has one status for any file it cannot open; the others give
  // the DOS error number.
  const bool bookvert = std::string_view(tool.name).substr(0, 8) == "bookvert";
  EXPECT_EQ(run.status, bookvert ? 2 : MissingDirectoryError()) << run.out;
  // The true reason, in the system's words: no "Not a directory".
  if (bookvert) {
    EXPECT_EQ(run.err, "bookvert: missing/" + tool.output_name + ": " +
                           (TargetIsWindows() ? "The system cannot find the path specified."
                                              : "No such file or directory") +
                           "\n");
  }
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

// Each of the program's full disks, then a limit of exactly the output's
// size, which is no full disk.
TEST_P(FaultMatrix, FullDisk) {
  const Tool& tool = GetParam();
  for (const FullDisk& full : tool.full_disks) {
    SCOPED_TRACE(full.what);
    Scene scene(tool, full.input);
    RunOptions options;
    options.file_size_limit = full.limit;
    options.ignore_sigxfsz = true;
    RunResult run = scene.Run(tool.input_name, tool.output_name, options);
    EXPECT_EQ(run.out, full.console.out);
    // The limit is POSIX's: Wine reports it to a Windows program as a
    // device failure, with another reason.
    if (!TargetIsWindows()) {
      EXPECT_EQ(run.err, full.console.err);
    }
    EXPECT_EQ(run.status, tool.cannot_write);
    scene.ExpectUntouched(scene.dir() / tool.output_name);
  }
  const Reference reference = ReferenceRun(tool);
  Scene scene(tool);
  RunOptions options;
  options.file_size_limit = static_cast<long>(reference.output.size());
  options.ignore_sigxfsz = true;
  RunResult run = scene.Run(tool.input_name, tool.output_name, options);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(ReadFile(scene.dir() / tool.output_name) == reference.output);
}

TEST_P(FaultMatrix, InputIsADirectory) {
  const Tool& tool = GetParam();
  Scene scene(tool);
  ASSERT_EQ(::mkdir((scene.dir() / "subdir").c_str(), 0755), 0);
  RunResult run = scene.Run("subdir", tool.output_name);
  EXPECT_EQ(run.status, tool.cannot_open) << run.out;
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

TEST_P(FaultMatrix, UnreadableInput) {
  KV_SKIP_ON_WINDOWS("POSIX users and modes");
  const Tool& tool = GetParam();
  Scene scene(tool);
  ::chmod((scene.dir() / tool.input_name).c_str(), 0000);
  ::chmod((scene.dir() / tool.output_name).c_str(), 0666);
  RunOptions options;
  options.as_nobody = true;
  RunResult run = scene.Run(tool.input_name, tool.output_name, options);
  EXPECT_EQ(run.status, tool.cannot_open) << run.out;
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

// Where a run can be when a signal comes: its temporary file just made, a
// block past the first written, or past 8 MiB, where the file is flushed to
// the disk as it grows.
constexpr Stop kLaterBlock = {"a later block", 300 * 1024, false};
constexpr Stop kPast8MiB = {"past 8 MiB", 9 * 1024 * 1024, true};

// The program waits for more input when the signal comes.
TEST_P(FaultMatrix, InterruptedMidway) {
  const Tool& tool = GetParam();
  if (!tool.streams_input) GTEST_SKIP() << tool.name << " reads its whole input before it writes";
  for (const Stop& stop : {kJustBegun, kLaterBlock, kPast8MiB}) {
    SCOPED_TRACE(stop.what);
    // Only the first is at a known place under Wine.
    if (stop.grown_past != 0 && TargetIsWindows()) continue;
    if (stop.large && !tool.large_input) continue;
    for (int signal_number : InterruptingSignals({SIGINT, SIGTERM, SIGHUP})) {
      SCOPED_TRACE(signal_number);
      TempDir dir;
      RunResult run = InterruptMidway(tool, dir, signal_number, stop);
      EXPECT_TRUE(EndedByInterrupt(run, signal_number)) << run.status << " " << run.signal;
      EXPECT_EQ(ReadFile(dir / tool.output_name), kOldBytes);
      EXPECT_EQ(dir.List(), (std::vector<std::string>{tool.input_name, tool.output_name}));
    }
  }
}

// The file size limit's signal, raised by the write that passes it: at the
// first write, a later block, the last byte (at the commit) or past 8 MiB.
// Its handler removes the temporary file all the same.
TEST_P(FaultMatrix, FileSizeSignalRemovesTheTemporaryFile) {
  KV_SKIP_ON_WINDOWS("POSIX signals");
  const Tool& tool = GetParam();
  const std::size_t whole = ReferenceRun(tool).output.size();
  const Stop stops[] = {
      {"the first write", 100, false}, kLaterBlock, {"the last byte", whole - 1, false}, kPast8MiB};
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.what);
    if (stop.large ? !tool.large_input : stop.grown_past >= whole) continue;
    Scene scene(tool, stop.large ? tool.large_input : nullptr);
    RunOptions options;
    options.file_size_limit = static_cast<long>(stop.grown_past);
    RunResult run = scene.Run(tool.input_name, tool.output_name, options);
    EXPECT_EQ(run.signal, SIGXFSZ) << run.status;
    scene.ExpectUntouched(scene.dir() / tool.output_name);
  }
}

// A stream's output waits in a scratch file, which the file size limit
// applies to as well: a run that cannot hold it fails as on a full disk,
// with its own message and status, instead of ending by SIGXFSZ.
TEST_P(FaultMatrix, StreamOutputPastTheFileSizeLimit) {
  KV_SKIP_ON_WINDOWS("POSIX limits");
  const Tool& tool = GetParam();
  if (!tool.names_output || !tool.large_input) GTEST_SKIP() << tool.name << " writes no stream";
  Scene scene(tool, tool.large_input);
  RunOptions options;
  options.file_size_limit = 1 << 20;
  RunResult run = scene.Run(tool.input_name, "/dev/stdout", options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, tool.cannot_write) << run.err;
  EXPECT_EQ(run.out, "");  // the console text goes to standard error
  if (tool.cannot_open == 2) {
    const std::string end = "Error writing /dev/stdout\r\nbookvert: /dev/stdout: File too large\n";
    ASSERT_GE(run.err.size(), end.size());
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end);
  }
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

// Under a small stack limit a run converts, or ends by SIGSEGV with its
// temporary file removed: the handler runs on a stack of its own.
TEST_P(FaultMatrix, ExhaustedStackRemovesTheTemporaryFile) {
  KV_SKIP_ON_WINDOWS("POSIX limits and signals");
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers report an exhausted stack themselves";
  const Tool& tool = GetParam();
  const Reference reference = ReferenceRun(tool);
  for (long kib = 8; kib <= 40; kib += 2) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    Scene scene(tool);
    RunOptions options;
    options.stack_limit = kib * 1024;
    RunResult run = scene.Run(tool.input_name, tool.output_name, options);
    if (run.status == 0) {
      EXPECT_TRUE(ReadFile(scene.dir() / tool.output_name) == reference.output);
    } else {
      EXPECT_EQ(run.signal, SIGSEGV) << run.status;
      scene.ExpectUntouched(scene.dir() / tool.output_name);
    }
  }
}

// The same on a large input, whose output is flushed by a thread of its
// own while it grows: the overflow may come while that thread is made, or
// in it. Each limit twice, since where the stack runs out moves from run to
// run with the addresses the system chooses.
TEST_P(FaultMatrix, ExhaustedStackOnALargeRunRemovesTheTemporaryFile) {
  KV_SKIP_ON_WINDOWS("POSIX limits and signals");
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers report an exhausted stack themselves";
  const Tool& tool = GetParam();
  if (!tool.large_input) GTEST_SKIP() << tool.name << " has no large input";
  for (long kib = 14; kib <= 26; kib += 2) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::to_string(kib) + " KiB, round " + std::to_string(round));
      Scene scene(tool, tool.large_input);
      RunOptions options;
      options.stack_limit = kib * 1024;
      RunResult run = scene.Run(tool.input_name, tool.output_name, options);
      if (run.status == 0) continue;
      EXPECT_EQ(run.signal, SIGSEGV) << run.status;
      scene.ExpectUntouched(scene.dir() / tool.output_name);
    }
  }
}

// Memory that runs out: from the limit where the program cannot even be
// loaded to one where it converts, every run ends with the whole output, or
// with the program's own message and status and every file as it was, never
// by an uncaught std::bad_alloc. The limits tried are those of a bisection
// for the least at which the program converts (on a grid of 16 KiB), and
// below that edge ever further steps down, where allocations made ever
// earlier in the run are the ones that fail.
TEST_P(FaultMatrix, OutOfMemory) {
  KV_SKIP_ON_WINDOWS("POSIX limits");
  const Tool& tool = GetParam();
  const Reference reference = ReferenceRun(tool);
  constexpr long kKiB = 1024;
  constexpr long kGrid = 16;  // KiB
  constexpr long kLeast = 3072;
  constexpr long kRoomy = 8192;
  RunOptions roomy;
  roomy.address_space_limit = kRoomy * kKiB;
  if (Scene(tool).Run(tool.input_name, tool.output_name, roomy).status != 0) {
    GTEST_SKIP() << "this build needs more address space (a sanitizer's)";
  }
  const bool bookvert = tool.cannot_open == 2;
  // Bookvert's output may fail first, as a write does.
  const std::string failed_out = bookvert ? "Not enough memory\r\n" : "Runtime error 008 at ";
  const std::string failed_write = "Error writing " + tool.output_name + "\r\n";
  const std::string failed_err = ": Cannot allocate memory\n";
  int ran_out = 0;
  std::set<long> tried;
  // One run under `kib` KiB, checked; true when it converted.
  const auto converts_under = [&](long kib) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    tried.insert(kib);
    Scene scene(tool);
    RunOptions options;
    options.address_space_limit = kib * kKiB;
    RunResult run = scene.Run(tool.input_name, tool.output_name, options);
    // Not loaded, or no room left even for the exception: the C and C++
    // runtimes' own ends, before or around anything the program does.
    if (run.status == 127 && run.out.empty()) return false;
    if (run.signal == SIGABRT && run.err.find("without an active exception") != std::string::npos) {
      return false;
    }
    if (run.status == 0) {
      EXPECT_TRUE(ReadFile(scene.dir() / tool.output_name) == reference.output);
      return true;
    }
    ++ran_out;
    EXPECT_EQ(run.status, bookvert ? 4 : 8) << run.err;
    EXPECT_TRUE(run.out.find(failed_out) != std::string::npos ||
                (bookvert && run.out.find(failed_write) != std::string::npos))
        << run.out;
    EXPECT_NE(run.err.find(failed_err), std::string::npos) << run.err;
    scene.ExpectUntouched(scene.dir() / tool.output_name);
    return false;
  };
  long fails = kLeast;
  long converts = kRoomy;
  if (converts_under(fails)) converts = fails;  // no edge: nothing ran out
  while (converts - fails > kGrid) {
    const long middle = fails + (converts - fails) / 2 / kGrid * kGrid;
    (converts_under(middle) ? converts : fails) = middle;
  }
  for (long step = 2 * kGrid; converts - step > kLeast; step *= 2) {
    if (tried.count(converts - step) == 0) converts_under(converts - step);
  }
  EXPECT_GT(ran_out, 0);
}

// Where the system starts no thread (a user who may start no process or
// thread), the output, past 8 MiB where it would be flushed on a thread as it
// grows, is the same.
TEST_P(FaultMatrix, WithoutThreadsTheOutputIsTheSame) {
  KV_SKIP_ON_WINDOWS("POSIX users and limits");
  const Tool& tool = GetParam();
  if (!tool.large_input) GTEST_SKIP() << tool.name << " never writes 8 MiB";
  const Reference reference = ReferenceRun(tool, true);
  ASSERT_GT(reference.output.size(), 9u << 20);
  Scene scene(tool, tool.large_input);
  const std::string target = scene.dir() / tool.output_name;
  ASSERT_EQ(::unlink(target.c_str()), 0);  // the run's user may not replace root's
  RunResult run = scene.Run(tool.input_name, tool.output_name, WithoutThreads());
  ExpectConsole(run, reference.console);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(ReadFile(target) == reference.output);
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultMatrix, testing::ValuesIn(Tools()),
                         [](const testing::TestParamInfo<Tool>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace kv::test
