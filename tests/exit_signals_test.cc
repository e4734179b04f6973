// The fatal-signal path: a fault ends the run with its temporary file
// removed, wherever the fault happens. A fault cannot be held back: with
// SIGSEGV blocked, the kernel ends the process at once, without the handler.
#include "common/output/exit_signals.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/output/early_sync.h"
#include "common/output/safe_output.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using test::Exists;
using test::kSanitizedBuild;
using test::ListDirectory;
using test::TempDir;

// Uses up the stack: each call keeps a page of its own alive.
int Deeper(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  int (*volatile next)(int) = Deeper;
  return next(depth + 1) + page[0];
}

// In a child: an output in progress in `dir`, then the stack exhausted
// while the caught signals are held back (as between creating a temporary
// file and registering it). Returns the child's wait status.
int ExhaustStackWhileHeld(const std::string& dir) {
  const pid_t child = ::fork();
  if (child == 0) {
    struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    struct rlimit small = {256 * 1024, 256 * 1024};
    ::setrlimit(RLIMIT_STACK, &small);
    SafeOutputFile out;
    if (out.Open(dir + "/out") != 0) ::_exit(2);
    out.Write("pending");
    ExitSignalsBlocked held;
    ::_exit(Deeper(0));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(ExitSignals, AnExhaustedStackWhileSignalsAreHeldRemovesTheFile) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers report an exhausted stack themselves";
  TempDir dir;
  const int status = ExhaustStackWhileHeld(dir.path());
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(dir.List(), std::vector<std::string>{});
}

// The signals a thread of this process blocks, from /proc; 0 where it
// cannot tell.
std::uint64_t BlockedSignals(const std::string& task) {
  std::ifstream status("/proc/self/task/" + task + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    std::istringstream mask(line.substr(7));
    std::uint64_t bits = 0;
    mask >> std::hex >> bits;
    return bits;
  }
  return 0;
}

std::vector<std::string> OtherTasks() {
  std::vector<std::string> tasks;
  for (const std::string& task : ListDirectory("/proc/self/task")) {
    if (task != std::to_string(::getpid())) tasks.push_back(task);
  }
  return tasks;
}

std::uint64_t Bit(int signal_number) { return std::uint64_t{1} << (signal_number - 1); }

// The thread that flushes the output while it grows keeps the other signals
// for the converting thread, but not the faults: a fault in it still finds
// the handler.
TEST(ExitSignals, TheFlushingThreadLeavesFaultsToTheHandler) {
  if (!Exists("/proc/self/task")) GTEST_SKIP() << "no /proc to read a thread's signal mask from";
  ASSERT_EQ(OtherTasks(), std::vector<std::string>{}) << "another thread runs already";
  TempDir dir;
  SafeOutputFile out;
  ASSERT_EQ(out.Open(dir / "out"), 0);
  out.Write(std::string(EarlySync::kStep + 1, 'x'));  // past the first step: the thread starts
  const std::vector<std::string> helpers = OtherTasks();
  ASSERT_EQ(helpers.size(), 1u);
  // A new thread starts with every signal blocked until it takes the mask
  // it was made with: wait for that, a second at most.
  std::uint64_t blocked = BlockedSignals(helpers[0]);
  for (int wait = 0; wait < 100 && (blocked & Bit(SIGSEGV)) != 0; ++wait) {
    ::usleep(10000);
    blocked = BlockedSignals(helpers[0]);
  }
  EXPECT_NE(blocked & Bit(SIGINT), 0u);
  EXPECT_NE(blocked & Bit(SIGTERM), 0u);
  for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    EXPECT_EQ(blocked & Bit(fault), 0u) << "signal " << fault;
  }
  EXPECT_EQ(out.Commit(), 0);
}

}  // namespace
}  // namespace kv
