// The fault matrix: every program against every way its files can fail it.
// Whatever the fault, the target keeps its bytes (or stays missing), no
// temporary file is left behind, and the exit status says what happened.
#include "tests/fault_matrix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "common/io/byte_io.h"
#include "phonebook/phonebook_format.h"

namespace kv::test {
namespace {

TEST_P(FaultMatrix, ReadOnlyExistingTarget) {
  const Tool& tool = GetParam();
  Scene scene(tool);
  ::chmod((scene.dir() / tool.output_name).c_str(), 0444);
  RunResult run = scene.Run(tool.input_name, tool.output_name);
  EXPECT_EQ(run.status, tool.cannot_open) << run.out;
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

TEST_P(FaultMatrix, ReadOnlyTargetDirectory) {
  KV_SKIP_ON_WINDOWS("POSIX users and directory modes");
  const Tool& tool = GetParam();
  Scene scene(tool);
  const std::string locked = scene.dir() / "locked";
  ASSERT_EQ(::mkdir(locked.c_str(), 0777), 0);
  WriteFile(locked + "/" + tool.output_name, kOldBytes, 0666);
  ::chmod(locked.c_str(), 0555);
  RunOptions options;
  options.as_nobody = true;
  RunResult run = tool.names_output
                      ? scene.Run(tool.input_name, "locked/" + tool.output_name, options)
                      : scene.Run("../" + tool.input_name, "", options, locked);
  EXPECT_EQ(run.status, tool.cannot_open) << run.out;
  EXPECT_EQ(ReadFile(locked + "/" + tool.output_name), kOldBytes);
  ::chmod(locked.c_str(), 0777);
  EXPECT_EQ(ListDirectory(locked), std::vector<std::string>{tool.output_name});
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
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

TEST_P(FaultMatrix, FullDisk) {
  const Tool& tool = GetParam();
  Scene scene(tool);
  RunOptions options;
  options.file_size_limit = 100;  // less than any of the outputs
  options.ignore_sigxfsz = true;
  RunResult run = scene.Run(tool.input_name, tool.output_name, options);
  EXPECT_EQ(run.status, tool.cannot_write) << run.out;
  scene.ExpectUntouched(scene.dir() / tool.output_name);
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

// The program has made its temporary file and waits for more input when
// the signal comes.
TEST_P(FaultMatrix, InterruptedMidway) {
  const Tool& tool = GetParam();
  if (!tool.streams_input) GTEST_SKIP() << tool.name << " sizes its input before reading it";
  for (int signal_number : InterruptingSignals({SIGINT, SIGTERM})) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    RunResult run = InterruptMidway(tool, dir, signal_number);
    EXPECT_TRUE(EndedByInterrupt(run, signal_number)) << run.status << " " << run.signal;
    EXPECT_EQ(ReadFile(dir / tool.output_name), kOldBytes);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{tool.input_name, tool.output_name}));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultMatrix, testing::ValuesIn(Tools()),
                         [](const testing::TestParamInfo<Tool>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace kv::test
