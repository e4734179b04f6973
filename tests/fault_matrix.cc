#include "tests/fault_matrix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/output/write_all.h"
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

}  // namespace

std::vector<Tool> Tools() {
  return {
      {"bookvert", ProgramPath("KV_BOOKVERT", KV_BOOKVERT), "in.phn",
       [] { return LargePhonebook(100, 100); },
       [](const std::string& in, const std::string& out) {
         return std::vector{in, out};
       },
       "out.lst", true, true, 2, 4, 1, ""},
      {"bookvert_R", ProgramPath("KV_BOOKVERT", KV_BOOKVERT), "in.lst", LargeListing,
       [](const std::string& in, const std::string& out) {
         return std::vector{"-R"s, in, out};
       },
       "out.phn", true, true, 2, 4, 1, ""},
      {"mapforge", ProgramPath("KV_MAPFORGE", KV_MAPFORGE), "xlat866.bin", Xlat866,
       [](const std::string& in, const std::string&) { return std::vector{in}; }, "win866.xlt",
       false, false, 5, 101, 1, "0003:0010"},
      {"tabflip", ProgramPath("KV_TABFLIP", KV_TABFLIP), "in.xlt", LargeTable,
       [](const std::string& in, const std::string& out) {
         return std::vector{in, out};
       },
       "out.xlt", true, true, 5, 101, 2, "0001:0121"},
  };
}

Scene::Scene(const Tool& tool) : tool_(tool) {
  WriteFile(dir_ / tool.input_name, tool.input());
  WriteFile(dir_ / tool.output_name, kOldBytes);
}

RunResult Scene::Run(const std::string& input, const std::string& output, RunOptions options,
                     const std::string& cwd) {
  options.cwd = cwd.empty() ? dir_.path() : cwd;
  before_ = dir_.List();
  return RunProgram(tool_.program, tool_.args(input, output), options);
}

RunResult Scene::RunRedirected(const std::string& redirects, const std::string& input,
                               const std::string& output, RunOptions options,
                               const std::string& cwd) {
  options.cwd = cwd.empty() ? dir_.path() : cwd;
  before_ = dir_.List();
  std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" " + redirects};
  for (const std::string& word : ProgramCommand(tool_.program)) args.push_back(word);
  for (const std::string& arg : tool_.args(input, output)) args.push_back(arg);
  return RunProgram("/bin/sh", args, options);
}

void Scene::ExpectUntouched(const std::string& target) {
  EXPECT_EQ(ReadFile(target), kOldBytes);
  EXPECT_EQ(dir_.List(), before_);
}

Reference ReferenceRun(const Tool& tool) {
  TempDir dir;
  WriteFile(dir / tool.input_name, tool.input());
  RunOptions options;
  options.cwd = dir.path();
  RunResult run = RunProgram(tool.program, tool.args(tool.input_name, tool.output_name), options);
  EXPECT_EQ(run.status, 0) << tool.name << " reference run: " << run.out;
  return {ReadFile(dir / tool.output_name), run.out};
}

RunResult InterruptMidway(const Tool& tool, const TempDir& dir, int signal_number,
                          RunOptions options) {
  EXPECT_EQ(::mkfifo((dir / tool.input_name).c_str(), 0644), 0);
  WriteFile(dir / tool.output_name, kOldBytes);
  options.cwd = dir.path();
  Process process(tool.program, tool.args(tool.input_name, tool.output_name), options);
  int fifo = ::open((dir / tool.input_name).c_str(), O_WRONLY);
  EXPECT_GE(fifo, 0);
  const std::string input = tool.input();
  const std::size_t first_part = 64 * 1024;
  EXPECT_EQ(::write(fifo, input.data(), first_part), static_cast<ssize_t>(first_part));
  for (int tries = 0; tries < 500 && dir.List().size() < 3; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(dir.List().size(), 3u) << "no temporary file appeared";
  process.Signal(signal_number);
  // A program the signal ended takes no more: the writes fail, harmlessly.
  void (*old_handler)(int) = ::signal(SIGPIPE, SIG_IGN);
  (void)WriteAll(fifo, input.data() + first_part, input.size() - first_part);
  ::close(fifo);
  ::signal(SIGPIPE, old_handler);
  return process.Wait();
}

}  // namespace kv::test
