// Black-box tests of bookvert on a terminal: the report's lines as each
// directory is done, and the progress of a long run on standard error,
// drawn only on a terminal and erased before anything else is written.
//
// A run lasts long enough here by reading a FIFO that the test feeds
// slowly; a FIFO has no size, so the progress shows the bytes read and the
// speed (the bar of a sized input is tested in progress_test.cc).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/output/write_all.h"
#include "tests/bookvert_cli.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

using std::chrono::milliseconds;

// A phone book of three directories and what a run shows of it through a
// pipe (standard output), which a terminal must show too once its status
// line is gone.
const std::string& Book() {
  static const std::string book = LargePhonebook(3, 2000);  // about 600 KB
  return book;
}

// Runs bookvert on the FIFO in.phn in `dir`, into `output`, the book fed
// part by part (Feed()).
class SlowRun {
 public:
  SlowRun(const TempDir& dir, RunOptions options, const std::string& output = "out.lst") {
    EXPECT_EQ(::mkfifo((dir / "in.phn").c_str(), 0644), 0);
    options.cwd = dir.path();
    options.env["LC_ALL"] = "C";
    process_.emplace(BookvertPath(), std::vector<std::string>{"in.phn", output}, options);
    fifo_ = ::open((dir / "in.phn").c_str(), O_WRONLY);
    EXPECT_GE(fifo_, 0);
  }
  ~SlowRun() {
    if (fifo_ >= 0) ::close(fifo_);
  }

  // Writes the next `count` bytes of the book (all the rest when 0).
  void Feed(std::size_t count = 0) {
    const std::size_t left = Book().size() - fed_;
    if (count == 0 || count > left) count = left;
    EXPECT_EQ(WriteAll(fifo_, Book().data() + fed_, count), 0);
    fed_ += count;
    if (fed_ == Book().size()) {
      ::close(fifo_);
      fifo_ = -1;
    }
  }
  Process& process() { return *process_; }

 private:
  std::optional<Process> process_;
  int fifo_ = -1;
  std::size_t fed_ = 0;
};

// The console of a quick run from a file, through pipes, or on one
// terminal that shows no progress (where names show as '?' in the C locale).
std::string QuickConsole(bool terminal, const std::string& output = "out.lst") {
  TempDir dir;
  WriteFile(dir / "in.phn", Book());
  RunOptions options;
  options.env["LC_ALL"] = "C";
  options.env["TERM"] = "dumb";
  options.one_terminal = terminal;
  RunResult run = Bookvert(dir, {"in.phn", output}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  return run.out;
}
std::string PipedConsole() { return QuickConsole(false); }

// A run that goes on for over a second: a first part, a pause, and the rest
// in two more parts, the progress due at each read after the first second.
RunResult RunSlowly(RunOptions options, const std::string& output = "out.lst") {
  TempDir dir;
  SlowRun run(dir, std::move(options), output);
  run.Feed(64 * 1024);
  std::this_thread::sleep_for(milliseconds(1300));
  run.Feed(256 * 1024);
  std::this_thread::sleep_for(milliseconds(400));
  run.Feed();
  RunResult result = run.process().Wait();
  EXPECT_EQ(result.status, 0) << result.err;
  if (output == "out.lst") {
    EXPECT_TRUE(ReadFile(dir / output).size() > Book().size()) << "no whole listing";
  }
  return result;
}

// The progress line for a FIFO: the bytes read and the speed.
bool HasProgress(const std::string& bytes) {
  return bytes.find('\r') != std::string::npos && bytes.find(" kB read, ") != std::string::npos &&
         bytes.find("B/s") != std::string::npos;
}

TEST(BookvertProgress, OnATerminalDrawnAndErased) {
  KV_SKIP_ON_WINDOWS("the exact bytes on a terminal");
  RunOptions options;
  options.stderr_to_pty = true;
  options.env["TERM"] = "xterm";
  RunResult run = RunSlowly(options);
  EXPECT_TRUE(HasProgress(run.err)) << run.err;
  EXPECT_EQ(ScreenAfter(run.err), "");  // erased at the end
  EXPECT_EQ(run.out, PipedConsole());   // standard output as ever
}

// Standard output and error on one terminal: every line of the report shows
// whole, none mixed with the progress, which is gone at the end; so does a
// listing sent to the terminal itself (/dev/stdout) once the run is over.
TEST(BookvertProgress, LinesNeverMixWithIt) {
  KV_SKIP_ON_WINDOWS("the exact bytes on a terminal");
  for (const std::string output : {"out.lst", "/dev/stdout"}) {
    SCOPED_TRACE(output);
    RunOptions options;
    options.one_terminal = true;
    options.env["TERM"] = "xterm";
    RunResult run = RunSlowly(options, output);
    EXPECT_TRUE(HasProgress(run.out)) << run.out;
    EXPECT_EQ(ScreenAfter(run.out), ScreenAfter(QuickConsole(true, output)));
  }
}

// Once shown, the progress comes back right after each report line, not
// only at the next redraw (which a run that reports often might never see).
TEST(BookvertProgress, RedrawnAfterEachReportLine) {
  KV_SKIP_ON_WINDOWS("the exact bytes on a terminal");
  RunOptions options;
  options.one_terminal = true;
  options.env["TERM"] = "xterm";
  options.env["LC_ALL"] = "C";
  RunResult run = RunSlowly(options);
  const std::size_t first = run.out.find(" kB read, ");
  ASSERT_NE(first, std::string::npos) << run.out;
  // The directories done after it: each line is followed by the progress.
  int lines = 0;
  for (std::size_t end = run.out.find("]\r\n", first); end != std::string::npos;
       end = run.out.find("]\r\n", end + 1)) {
    const std::string after = run.out.substr(end + 3, 64);
    if (after.rfind("End of decompilation", 0) == 0) break;  // the input is read
    ++lines;
    EXPECT_EQ(after.substr(0, 1), "\r") << ToHex(after);
    EXPECT_TRUE(HasProgress(after.substr(0, after.find('\n')))) << after;
  }
  EXPECT_GE(lines, 1) << run.out;
  EXPECT_EQ(ScreenAfter(run.out), ScreenAfter(QuickConsole(true)));
}

// A terminal narrowed while the progress shows: the line drawn at the old
// width, which the terminal may have wrapped over several rows, is erased
// from the row where it now begins to the end of the screen; the lines
// drawn after it fit the new width.
TEST(BookvertProgress, ErasedWholeAfterTheTerminalNarrows) {
  KV_SKIP_ON_WINDOWS("the exact bytes on a terminal");
  constexpr int kNarrow = 12;
  TempDir dir;
  RunOptions options;
  options.stderr_to_pty = true;
  options.terminal_columns = 80;
  options.env["TERM"] = "xterm";
  SlowRun run(dir, options);
  run.Feed(64 * 1024);
  std::this_thread::sleep_for(milliseconds(1300));
  run.Feed(64 * 1024);
  // Standard error is the terminal here: wait for the line on it.
  std::this_thread::sleep_for(milliseconds(300));
  run.process().ResizeTerminal(kNarrow);
  run.Feed(64 * 1024);
  std::this_thread::sleep_for(milliseconds(400));
  run.Feed();
  RunResult result = run.process().Wait();
  EXPECT_EQ(result.status, 0);
  const std::size_t escape = result.err.find("\x1b[");
  ASSERT_NE(escape, std::string::npos) << result.err;
  // The line shown when the terminal narrowed, and its erasing.
  const std::string before = result.err.substr(0, escape - 1);
  const std::string shown = before.substr(before.rfind('\r') + 1);
  ASSERT_TRUE(HasProgress("\r" + shown)) << ToHex(before);
  ASSERT_GT(shown.size(), static_cast<std::size_t>(kNarrow));
  const std::size_t rows_above = (shown.size() - 1) / kNarrow;
  const std::string erase = "\r\x1b[" + std::to_string(rows_above) + "A\x1b[J";
  EXPECT_EQ(result.err.substr(escape - 1, erase.size()), erase);
  // Every line drawn from then on fits the 12 columns, less one.
  std::size_t start = escape;
  while ((start = result.err.find('\r', start)) != std::string::npos) {
    const std::size_t end = result.err.find_first_of("\r\x1b", start + 1);
    const std::string line = result.err.substr(start + 1, end - start - 1);
    EXPECT_LT(line.find_last_not_of(' ') + 1, static_cast<std::size_t>(kNarrow)) << line;
    start = end;
    if (end == std::string::npos) break;
  }
}

TEST(BookvertProgress, NoneWhereItCannotShow) {
  KV_SKIP_ON_WINDOWS("the exact bytes on a terminal");
  struct Case {
    const char* name;
    bool terminal;
    const char* term;
  } cases[] = {
      {"a pipe", false, "xterm"},
      {"a dumb terminal", true, "dumb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.stderr_to_pty = c.terminal;
    options.env["TERM"] = c.term;
    RunResult run = RunSlowly(options);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, PipedConsole());
  }
}

// On a terminal each directory's line shows once the directory is read,
// not when the run ends: the last directory is not even fed yet.
TEST(BookvertProgress, ReportLinesAsEachDirectoryIsDone) {
  KV_SKIP_ON_WINDOWS("the exact bytes on a terminal");
  // The first two directories: a book of two, without its closing flag.
  const std::size_t two = LargePhonebook(2, 2000).size() - 1;
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    TempDir dir;
    RunOptions options;
    options.stdout_to_pty = terminal;
    SlowRun run(dir, options);
    run.Feed(two);
    // Through a pipe the console goes out at the end, as it always did.
    EXPECT_EQ(run.process().ReadOutUntil(" 1 [2001]\r\n", terminal ? 10000 : 500), terminal);
    run.Feed();
    RunResult result = run.process().Wait();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, terminal ? QuickConsole(true) : PipedConsole());
  }
}

}  // namespace
}  // namespace kv::test
