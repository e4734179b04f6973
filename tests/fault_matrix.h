// The fault matrix's programs and scenes, shared by its test files: every
// program, with the statuses it gives when a file cannot be opened or
// written, run in a scratch directory beside an existing target.
#ifndef KV_TESTS_FAULT_MATRIX_H_
#define KV_TESTS_FAULT_MATRIX_H_

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kv::test {

// What a run printed, or is to print: standard output and standard error.
struct Console {
  std::string out;
  std::string err;
};

// A disk that fills once the output holds `limit` bytes (the file size
// limit, its signal ignored), and what the program prints then.
struct FullDisk {
  const char* what;
  long limit;
  Console console;  // its standard error checked on POSIX: Wine gives another reason
  std::function<std::string()> input = nullptr;  // null: the program's own
};

struct Tool {
  const char* name = "";
  std::string program;
  std::string input_name;
  std::function<std::string()> input;
  // The arguments for input and output names; Mapforge names its output itself.
  std::function<std::vector<std::string>(const std::string&, const std::string&)> args;
  std::string output_name;     // the target in the working directory
  bool names_output = true;    // false: the output always goes to the working directory
  bool streams_input = true;   // can be fed through a FIFO and interrupted mid-way
  int cannot_open = 0;         // status for an output or input it may not open
  int cannot_write = 0;        // status for a full disk
  int console_fd = 1;          // where its messages go: 1, or 2 for Tabflip's screen
  const char* create_at = "";  // the runtime error's place for creating the output, or ""
  // What it prints when the system denies it the output named `output` on
  // its command line (its own name for Mapforge): "Permission denied".
  std::function<Console(const std::string& output)> denied;
  std::vector<FullDisk> full_disks;
  // An input whose output passes 8 MiB, from where the output is flushed to
  // the disk as it grows; null where outputs are never that large.
  std::function<std::string()> large_input = nullptr;
};

std::vector<Tool> Tools();

inline const std::string kOldBytes = "old target bytes";

// One program in a scratch directory with an existing target, and its
// input, or the one `input` gives.
class Scene {
 public:
  explicit Scene(const Tool& tool, const std::function<std::string()>& input = nullptr);

  RunResult Run(const std::string& input, const std::string& output, RunOptions options = {},
                const std::string& cwd = "");
  // The same through /bin/sh, `redirects` applied to the program
  // ("<&- >&-", ">>log", ...).
  RunResult RunRedirected(const std::string& redirects, const std::string& input,
                          const std::string& output, RunOptions options = {},
                          const std::string& cwd = "");

  // The target keeps its bytes and nothing new is left in the directory.
  void ExpectUntouched(const std::string& target);

  const TempDir& dir() const { return dir_; }
  const Tool& tool() const { return tool_; }

 private:
  const Tool& tool_;
  TempDir dir_;
  std::vector<std::string> before_;
};

// The output and the console of a plain run into a fresh directory, on the
// program's input or its large one.
struct Reference {
  std::string output;
  Console console;
};
Reference ReferenceRun(const Tool& tool, bool large = false);

// How far a run has gone when a signal comes: its temporary file just made
// (grown_past 0), or holding more than grown_past bytes.
struct Stop {
  const char* what;
  std::size_t grown_past;
  bool large;  // on the program's large input
};
inline constexpr Stop kJustBegun = {"just begun", 0, false};

// Runs `tool` on its input fed through a FIFO in `dir` beside an existing
// target: the first part of the input (all but its last byte, for a run to
// go far), then, once the temporary file has come so far, `signal_number`,
// then the rest. Returns the run.
RunResult InterruptMidway(const Tool& tool, const TempDir& dir, int signal_number,
                          const Stop& stop = kJustBegun, RunOptions options = {});

inline void PrintTo(const Tool& tool, std::ostream* os) { *os << tool.name; }

class FaultMatrix : public testing::TestWithParam<Tool> {};

}  // namespace kv::test

#endif  // KV_TESTS_FAULT_MATRIX_H_
