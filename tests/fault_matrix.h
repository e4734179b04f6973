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
  int console_fd;             // where its messages go: 1, or 2 for Tabflip's screen
  const char* create_at;      // the runtime error's place for creating the output, or ""
};

std::vector<Tool> Tools();

inline const std::string kOldBytes = "old target bytes";

// One program in a scratch directory with an existing target.
class Scene {
 public:
  explicit Scene(const Tool& tool);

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

// The output and standard output of a plain run into a fresh directory.
struct Reference {
  std::string output;
  std::string out;
};
Reference ReferenceRun(const Tool& tool);

// Runs `tool` on its input fed through a FIFO in `dir` beside an existing
// target: the first part of the input, then, once the temporary file is
// there, `signal_number`, then the rest. Returns the run.
RunResult InterruptMidway(const Tool& tool, const TempDir& dir, int signal_number,
                          RunOptions options = {});

inline void PrintTo(const Tool& tool, std::ostream* os) { *os << tool.name; }

class FaultMatrix : public testing::TestWithParam<Tool> {};

}  // namespace kv::test

#endif  // KV_TESTS_FAULT_MATRIX_H_
