#include "common/output/safe_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace kv {
namespace {

using test::Exists;
using test::ListDirectory;
using test::ModeOf;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(SafeOutputFile, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "out", "old", 0640);
  {
    SafeOutputFile out;
    ASSERT_EQ(out.Open(dir / "out"), 0);
    out.Write("new bytes");
    EXPECT_EQ(ReadFile(dir / "out"), "old");  // nothing visible before the commit
    ASSERT_EQ(out.Commit(), 0);
  }
  EXPECT_EQ(ReadFile(dir / "out"), "new bytes");
  EXPECT_EQ(ModeOf(dir / "out"), 0640u);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out"});
}

TEST(SafeOutputFile, EmptyWritesWithoutABufferAreHarmless) {
  TempDir dir;
  SafeOutputFile out;
  ASSERT_EQ(out.Open(dir / "empty"), 0);
  out.Write(std::string_view{});  // data() is null here
  out.Write(nullptr, 0);
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_EQ(ReadFile(dir / "empty"), "");
}

TEST(SafeOutputFile, WithoutCommitTheTargetStaysAsItWas) {
  TempDir dir;
  WriteFile(dir / "kept", "old");
  {
    SafeOutputFile kept;
    ASSERT_EQ(kept.Open(dir / "kept"), 0);
    kept.Write("lost");
    SafeOutputFile missing;
    ASSERT_EQ(missing.Open(dir / "missing"), 0);
    missing.Write("lost");
  }
  EXPECT_EQ(ReadFile(dir / "kept"), "old");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"kept"});
}

TEST(SafeOutputFile, NewFileGetsTheUmaskedDefaultMode) {
  TempDir dir;
  mode_t old_mask = ::umask(022);
  {
    SafeOutputFile out;
    ASSERT_EQ(out.Open(dir / "new"), 0);
    ASSERT_EQ(out.Commit(), 0);
  }
  ::umask(old_mask);
  EXPECT_EQ(ModeOf(dir / "new"), 0644u);
}

TEST(SafeOutputFile, RefusesReadOnlyFilesEvenForRootAndDirectories) {
  TempDir dir;
  WriteFile(dir / "locked", "keep", 0444);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  struct Case {
    std::string target;
    int error;
  } cases[] = {
      {dir / "locked", EACCES},
      {dir / "sub", EISDIR},
      {dir / "no/such/dir/file", ENOENT},
  };
  for (const auto& c : cases) {
    SafeOutputFile out;
    EXPECT_EQ(out.Open(c.target), c.error) << c.target;
  }
  EXPECT_EQ(ReadFile(dir / "locked"), "keep");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"locked", "sub"}));
}

TEST(SafeOutputFile, FollowsSymbolicLinksAndKeepsThem) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
  WriteFile(dir / "real/file", "old");
  ASSERT_EQ(::symlink("real/file", (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink("real/fresh", (dir / "dangling").c_str()), 0);
  for (const char* name : {"link", "dangling"}) {
    SafeOutputFile out;
    ASSERT_EQ(out.Open(dir / name), 0);
    out.Write(name);
    ASSERT_EQ(out.Commit(), 0);
  }
  struct stat info;
  ASSERT_EQ(::lstat((dir / "link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(dir / "real/file"), "link");
  EXPECT_EQ(ReadFile(dir / "real/fresh"), "dangling");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"dangling", "link", "real"}));
}

// Parent steps after links, relative links in subdirectories and relative
// names all lead where the kernel's own lookup would.
TEST(SafeOutputFile, ResolvesParentStepsAndRelativeLinks) {
  TempDir dir;
  for (const char* sub : {"a", "b", "a/deep"}) ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../b/f", (dir / "a/l").c_str()), 0);
  ASSERT_EQ(::symlink("..", (dir / "a/deep/up").c_str()), 0);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir((dir / "a").c_str()), 0);
  struct Case {
    std::string name;
    std::string written;  // relative to dir
  } cases[] = {
      {dir / "a/../top", "top"},
      {dir / "a/l", "b/f"},
      {dir / "a/deep/up/../b/g", "b/g"},  // up is a: its parent is dir
      {"deep/up/l", "b/f"},
      {"../a/./deep/../rel", "a/rel"},
      {"deep/up/../b/h", "b/h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SafeOutputFile out;
    ASSERT_EQ(out.Open(c.name), 0);
    out.Write(c.name);
    ASSERT_EQ(out.Commit(), 0);
    EXPECT_EQ(ReadFile(dir / c.written), c.name);
  }
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(ListDirectory(dir / "b"), (std::vector<std::string>{"f", "g", "h"}));
}

TEST(SafeOutputFile, PatchesBytesOnDiskAndInTheBuffer) {
  TempDir dir;
  std::string expected(600 * 1024, 'x');  // more than the buffer holds
  SafeOutputFile out;
  ASSERT_EQ(out.Open(dir / "big"), 0);
  out.Write(expected);
  out.Write("tail");
  expected += "tail";
  // One patch on disk, one straddling the flushed part and the buffer, one buffered.
  out.PatchAt(0, "AB", 2);
  std::uint64_t straddle = out.Position() - 4 - 1;
  out.PatchAt(straddle, "CD", 2);
  out.PatchAt(out.Position() - 1, "E", 1);
  expected.replace(0, 2, "AB");
  expected.replace(straddle, 2, "CD");
  expected.back() = 'E';
  EXPECT_EQ(out.Position(), expected.size());
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_TRUE(ReadFile(dir / "big") == expected);
}

TEST(SafeOutputFile, LargeOutputsGoingToDiskEarlyStayExact) {
  // Past the steps at which the written part starts going to disk, and
  // past two early flushes (early_sync.h): small writes, one write larger than the buffer, and
  // patches of parts long written, all in the committed file.
  TempDir dir;
  std::string expected;
  SafeOutputFile out;
  ASSERT_EQ(out.Open(dir / "large"), 0);
  for (int i = 0; expected.size() < 2 * EarlySync::kStep + 1024 * 1024; ++i) {
    std::string piece(static_cast<std::size_t>(1 + i % 700), static_cast<char>('a' + i % 26));
    if (i == 5000) piece.assign(1024 * 1024, '#');
    out.Write(piece);
    expected += piece;
  }
  out.PatchAt(3, "PQ", 2);
  out.PatchAt(5 * 1024 * 1024, "RS", 2);
  expected.replace(3, 2, "PQ");
  expected.replace(5 * 1024 * 1024, 2, "RS");
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_TRUE(ReadFile(dir / "large") == expected);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"large"});
}

// Patches of bytes still gathered, of bytes already in the file, and across
// the boundary between the two, among writes small and large.
TEST(SafeOutputFile, PatchesBytesGatheredAndInTheFile) {
  TempDir dir;
  std::string expected;
  SafeOutputFile out;
  ASSERT_EQ(out.Open(dir / "patched"), 0);
  for (int i = 0; expected.size() < 4u * 1024 * 1024; ++i) {
    std::string piece(i % 10 == 9 ? 300 * 1024 : static_cast<std::size_t>(1 + i % 5000),
                      static_cast<char>('a' + i % 26));
    out.Write(piece);
    expected += piece;
    const std::uint64_t end = out.Position();
    for (std::uint64_t back :
         {std::uint64_t{3}, std::uint64_t{70000}, std::uint64_t{262145}, std::uint64_t{600000}}) {
      if (back > end) continue;
      const std::string patch = std::to_string(i);
      const std::size_t at = static_cast<std::size_t>(end - back);
      const std::size_t length = std::min(patch.size(), expected.size() - at);
      out.PatchAt(at, patch.data(), length);
      expected.replace(at, length, patch.substr(0, length));
    }
  }
  ASSERT_EQ(out.error(), 0);
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_TRUE(ReadFile(dir / "patched") == expected);
}

// A file size limit for the lifetime of the object, with SIGXFSZ ignored so
// that the writes past it fail with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t limit) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &saved_action_), 0);
    struct rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(limit);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &saved_), 0);
    EXPECT_EQ(::sigaction(SIGXFSZ, &saved_action_, nullptr), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_;
  struct sigaction saved_action_;
};

// Fills an output whose target holds "old" by `fill(out)` under a file size
// limit of `limit` bytes, and checks that the commit fails and leaves the
// target as it was and no temporary file.
template <typename Fill>
void ExpectTheCommitToFailPast(std::uint64_t limit, Fill fill) {
  SCOPED_TRACE(limit);
  TempDir dir;
  WriteFile(dir / "out", "old");
  SafeOutputFile out;
  ASSERT_EQ(out.Open(dir / "out"), 0);
  std::optional<FileSizeLimit> limited(limit);
  fill(out);
  EXPECT_EQ(out.Commit(), EFBIG);
  limited.reset();
  EXPECT_EQ(ReadFile(dir / "out"), "old");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out"});
}

// The file size limit (with SIGXFSZ ignored, the writes fail with EFBIG)
// falls in every block, the first, a middle one, the last: the commit fails,
// the target keeps its bytes and no temporary file is left. error() reports
// the failure exactly when it lies in bytes a plain buffer of kFlushAt bytes
// would have written by then.
TEST(SafeOutputFile, AFailedWriteInAnyBlockFailsTheCommit) {
  constexpr std::uint64_t kBlock = SafeOutputFile::kFlushAt;
  const std::uint64_t limits[] = {0,          100,        kBlock - 1,     kBlock,
                                  kBlock + 1, 2 * kBlock, 3 * kBlock + 5, 6 * kBlock + 50};
  for (std::uint64_t limit : limits) {
    ExpectTheCommitToFailPast(limit, [limit](SafeOutputFile& out) {
      // Writes after a failure are dropped: the test counts on its own.
      std::uint64_t written = 0;
      std::uint64_t handed = 0;  // what a plain buffer would have flushed by now
      for (int i = 0; written < 6 * kBlock + 100; ++i) {
        // Short writes, writes of a block and more, one of several blocks.
        const std::size_t size = i == 12 ? 3 * kBlock : i % 7 == 6 ? kBlock + 10 : 1000;
        if (written - handed + size > kBlock) handed = written;
        written += size;
        if (size >= kBlock) handed = written;
        out.Write(std::string(size, 'x'));
      }
      EXPECT_EQ(out.error(), limit < handed ? EFBIG : 0);
    });
  }
}

// Gathering nothing, each write goes to the file as it comes, small ones
// too: error() reports a failure at the write that meets it.
TEST(SafeOutputFile, GatheringNothingWritesEachWriteAtOnce) {
  for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{999}, std::uint64_t{5000}}) {
    ExpectTheCommitToFailPast(limit, [limit](SafeOutputFile& out) {
      out.GatherNothing();
      for (std::uint64_t written = 0; written < 10000; written += 1000) {
        out.Write(std::string(1000, 'x'));
        EXPECT_EQ(out.error(), limit < written + 1000 ? EFBIG : 0) << written;
      }
    });
  }
  TempDir dir;
  SafeOutputFile out;
  ASSERT_EQ(out.Open(dir / "out"), 0);
  out.GatherNothing();
  out.Write("first ");
  out.Write("second");
  EXPECT_EQ(out.Position(), 12u);
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_EQ(ReadFile(dir / "out"), "first second");
}

TEST(SafeOutputFile, WritesDevicesDirectlyOnCommit) {
  SafeOutputFile out;
  ASSERT_EQ(out.Open("/dev/null"), 0);
  out.Write("discarded");
  EXPECT_EQ(out.Commit(), 0);
  EXPECT_TRUE(Exists("/dev/null"));
}

}  // namespace
}  // namespace kv
