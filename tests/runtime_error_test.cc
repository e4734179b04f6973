// The runtime-error stop: DOS error numbers from errno, the message, and
// the stop itself (what goes out first, what is cleaned up, the status).
#include "common/program/runtime_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/output/safe_output.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(DosErrorNumber, DocumentedStatusesHoldOnThisHost) {
  struct Case {
    int error;
    int read;   // when opening, sizing or reading an input
    int write;  // when creating, writing or closing an output
  } cases[] = {
      {ENOENT, 2, 2},     {ENOTDIR, 3, 3},   {ENAMETOOLONG, 3, 3}, {EMFILE, 4, 4},
      {ENFILE, 4, 4},     {EACCES, 5, 5},    {EPERM, 5, 5},        {EROFS, 5, 5},
      {EISDIR, 5, 5},     {ETXTBSY, 5, 5},   {ENXIO, 5, 5},        {ENOSPC, 101, 101},
      {EDQUOT, 101, 101}, {EFBIG, 101, 101}, {EIO, 100, 101},      {EBADF, 100, 101},
      {ELOOP, 3, 3},      {EPIPE, 100, 101}, {EINVAL, 100, 101},   {ENOMEM, 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    EXPECT_EQ(DosErrorNumber(c.error, FileOperation::kRead), c.read);
    EXPECT_EQ(DosErrorNumber(c.error, FileOperation::kWrite), c.write);
  }
}

TEST(RuntimeErrorMessage, ThreeDigitNumberAndUpperCaseHexLocation) {
  EXPECT_EQ(RuntimeErrorMessage(2, {0x0002, 0x0010}), "Runtime error 002 at 0002:0010.");
  EXPECT_EQ(RuntimeErrorMessage(5, {0x0000, 0x0000}), "Runtime error 005 at 0000:0000.");
  EXPECT_EQ(RuntimeErrorMessage(101, {0xABCD, 0x00EF}), "Runtime error 101 at ABCD:00EF.");
  EXPECT_EQ(RuntimeErrorMessage(100, {0xFFFF, 0x1234}), "Runtime error 100 at FFFF:1234.");
}

// The stop runs in a child process; its console is a file the test reads.
TEST(RuntimeErrorStopDeathTest, PrintsAfterPendingTextRemovesTheOutputAndExits) {
  TempDir dir;
  WriteFile(dir / "table.xlt", "old table");
  const std::string console_path = dir / "console";
  EXPECT_EXIT(
      {
        int fd = ::open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Console console(fd);
        console.Write("Creating table.xlt file.\r\n");  // still buffered
        SafeOutputFile output;
        if (output.Open(dir / "table.xlt") != 0) _exit(90);
        output.Write("new, never committed");
        RuntimeErrorStop(console, 101, {0x0003, 0x0030});
      },
      testing::ExitedWithCode(101), "");
  EXPECT_EQ(ReadFile(console_path),
            "Creating table.xlt file.\r\nRuntime error 101 at 0003:0030.\r\n");
  EXPECT_EQ(ReadFile(dir / "table.xlt"), "old table");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"console", "table.xlt"}));
}

}  // namespace
}  // namespace kv
