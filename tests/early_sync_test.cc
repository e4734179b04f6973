#include "common/output/early_sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/test_support.h"

namespace kv {
namespace {

// A pipe cannot be flushed (EINVAL): whether a flush was tried shows in
// what Stop() returns.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int fd() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(EarlySync, NothingIsFlushedBeforeTheFileGrowsByAStep) {
  Pipe pipe;
  EarlySync sync;
  sync.Grew(pipe.fd(), 1);
  sync.Grew(pipe.fd(), EarlySync::kStep - 1);
  EXPECT_EQ(sync.Stop(), 0);
}

TEST(EarlySync, AFailedFlushIsReportedByStop) {
  // The final fsync would not see a writeback error a flush has reported.
  for (std::uint64_t size : {EarlySync::kStep, 5 * EarlySync::kStep + 3}) {
    SCOPED_TRACE(size);
    Pipe pipe;
    EarlySync sync;
    sync.Grew(pipe.fd(), size);
    sync.Grew(pipe.fd(), size + EarlySync::kStep);  // after the failure: no further flush
    EXPECT_EQ(sync.Stop(), EINVAL);
    EXPECT_EQ(sync.Stop(), EINVAL);  // and again, as the destructor does
  }
}

TEST(EarlySync, FlushesAFileAsItGrowsAndStopsCleanly) {
  test::TempDir dir;
  test::WriteFile(dir / "file", "");
  const int fd = ::open((dir / "file").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EarlySync sync;
  const std::string step(EarlySync::kStep / 4, 'x');
  std::uint64_t size = 0;
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(::write(fd, step.data(), step.size()), static_cast<ssize_t>(step.size()));
    size += step.size();
    sync.Grew(fd, size);
  }
  EXPECT_EQ(sync.Stop(), 0);
  ::close(fd);
  EXPECT_EQ(test::ReadFile(dir / "file").size(), size);
}

}  // namespace
}  // namespace kv
