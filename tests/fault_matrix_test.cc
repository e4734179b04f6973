// The fault matrix: every program against every way its files can fail it.
// Whatever the fault, the target keeps its bytes (or stays missing), no
// temporary file is left behind, and the exit status says what happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "common/byte_io.h"
#include "phonebook/phonebook_format.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

using namespace std::string_literals;

// A 1 MB XLT table without end marks.
std::string LargeTable() {
  std::string table(1 << 20, '\0');
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(0x80 + i % 100);
  return table;
}

// The listing of the large phone book, about 3 MB.
std::string LargeListing() {
  std::string listing = "; a large listing\r\n";
  for (int d = 0; d < 100; ++d) {
    listing += "D: Directory " + std::to_string(d) + "\r\n";
    for (int e = 0; e < 300; ++e) {
      listing += "N: Name " + std::to_string(e) +
                 "\r\nT: +7 495 123-45-67\r\n1: Street of the long address, 12\r\n\r\n";
    }
  }
  return listing;
}

std::string Xlat866() { return ReadFile(KV_SOURCE_DIR "/examples/xlat866.bin"); }

struct Tool {
  const char* name;
  std::string program;
  std::string input_name;
  std::function<std::string()> input;
  // The arguments for input and output names; Mapforge names its output itself.
  std::function<std::vector<std::string>(const std::string&, const std::string&)> args;
  std::string output_name;    // the target in the working directory
  bool names_output = true;   // false: the output always goes to the working directory
  bool streams_input = true;  // can be fed through a FIFO and interrupted mid-way
  int cannot_open;            // status for an output or input it may not open
  int cannot_write;           // status for a full disk
};

std::vector<Tool> Tools() {
  return {
      {"bookvert", ProgramPath("KV_BOOKVERT", KV_BOOKVERT), "in.phn",
       [] { return LargePhonebook(100, 100); },
       [](const std::string& in, const std::string& out) {
         return std::vector{in, out};
       },
       "out.lst", true, true, 2, 4},
      {"bookvert_R", ProgramPath("KV_BOOKVERT", KV_BOOKVERT), "in.lst", LargeListing,
       [](const std::string& in, const std::string& out) {
         return std::vector{"-R"s, in, out};
       },
       "out.phn", true, true, 2, 4},
      {"mapforge", ProgramPath("KV_MAPFORGE", KV_MAPFORGE), "xlat866.bin", Xlat866,
       [](const std::string& in, const std::string&) { return std::vector{in}; }, "win866.xlt",
       false, false, 5, 101},
      {"tabflip", ProgramPath("KV_TABFLIP", KV_TABFLIP), "in.xlt", LargeTable,
       [](const std::string& in, const std::string& out) {
         return std::vector{in, out};
       },
       "out.xlt", true, true, 5, 101},
  };
}

const std::string kOldBytes = "old target bytes";

// One program in a scratch directory with an existing target.
class Scene {
 public:
  explicit Scene(const Tool& tool) : tool_(tool) {
    WriteFile(dir_ / tool.input_name, tool.input());
    WriteFile(dir_ / tool.output_name, kOldBytes);
  }

  RunResult Run(const std::string& input, const std::string& output, RunOptions options = {},
                const std::string& cwd = "") {
    options.cwd = cwd.empty() ? dir_.path() : cwd;
    before_ = dir_.List();
    return RunProgram(tool_.program, tool_.args(input, output), options);
  }

  // The target keeps its bytes and nothing new is left in the directory.
  void ExpectUntouched(const std::string& target) {
    EXPECT_EQ(ReadFile(target), kOldBytes);
    EXPECT_EQ(dir_.List(), before_);
  }

  const TempDir& dir() const { return dir_; }

 private:
  const Tool& tool_;
  TempDir dir_;
  std::vector<std::string> before_;
};

void PrintTo(const Tool& tool, std::ostream* os) { *os << tool.name; }

class FaultMatrix : public testing::TestWithParam<Tool> {};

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

// The input comes through a FIFO that the test holds open: the program has
// made its temporary file and waits for more when the signal comes.
TEST_P(FaultMatrix, InterruptedMidway) {
  const Tool& tool = GetParam();
  if (!tool.streams_input) GTEST_SKIP() << tool.name << " sizes its input before reading it";
  for (int signal_number : InterruptingSignals({SIGINT, SIGTERM})) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / tool.input_name).c_str(), 0644), 0);
    WriteFile(dir / tool.output_name, kOldBytes);
    RunOptions options;
    options.cwd = dir.path();
    Process process(tool.program, tool.args(tool.input_name, tool.output_name), options);
    int fifo = ::open((dir / tool.input_name).c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    std::string first_part = tool.input().substr(0, 64 * 1024);
    ASSERT_EQ(::write(fifo, first_part.data(), first_part.size()),
              static_cast<ssize_t>(first_part.size()));
    for (int tries = 0; tries < 500 && dir.List().size() < 3; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(dir.List().size(), 3u) << "no temporary file appeared";
    process.Signal(signal_number);
    RunResult run = process.Wait();
    ::close(fifo);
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
