// Memory stays flat whatever the listing: a line of 256 MiB read from a pipe,
// or a check that finds 100,000 errors, runs in the few MiB a small listing
// takes. Each case asserts the run's peak resident memory, so that a buffer
// or a list that grows with the input fails here and not on a user's machine.
//
// The peak is the kernel's count for the process (wait4), which only means
// the program's own on POSIX, unsanitized, and without a runner in between.
// It starts with the pages the test process has when it forks the run: the
// big texts of a case are made and dropped where no run is started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "phonebook/listing_reader.h"
#include "tests/bookvert_cli.h"

namespace kv::test {
namespace {

constexpr long kPeakLimitKiB = 8 * 1024;
constexpr std::size_t kGiantLine = 256u * 1024 * 1024;

// Skips a test whose peak would not be the program's own.
#define KV_SKIP_UNLESS_PEAK_IS_THE_PROGRAMS()                                            \
  do {                                                                                   \
    KV_SKIP_ON_WINDOWS("the peak would be Wine's");                                      \
    if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers' shadow memory counts";         \
    if (std::getenv("KV_RUNNER") != nullptr) GTEST_SKIP() << "the peak is the runner's"; \
  } while (false)

// A listing written into a FIFO by a thread of the test as the program reads
// it: `head`, then `count` bytes of `unit` repeated, then `tail`. The
// program's standard input is then a pipe, and no file of that size exists.
class PipedListing {
 public:
  PipedListing(const TempDir& dir, const std::string& head, const std::string& unit,
               std::size_t count, const std::string& tail)
      : path_(dir / "listing.fifo"), head_(head), unit_(unit), count_(count), tail_(tail) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    // A program that stops reading early must not end the test by SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    writer_ = std::thread([this] { Write(); });
  }
  ~PipedListing() {
    // A program that never opened the FIFO leaves the writer waiting for a
    // reader: one that closes at once lets it end.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    writer_.join();
  }
  PipedListing(const PipedListing&) = delete;
  PipedListing& operator=(const PipedListing&) = delete;

  const std::string& path() const { return path_; }

 private:
  void Write() const {
    const int fd = ::open(path_.c_str(), O_WRONLY);  // waits for the program
    if (fd < 0) return;
    std::string block;
    while (block.size() < 64 * 1024) block += unit_;
    block.resize(64 * 1024 / unit_.size() * unit_.size());
    bool open = WriteAll(fd, head_);
    for (std::size_t left = count_; open && left > 0;) {
      const std::size_t part = std::min(left, block.size());
      open = WriteAll(fd, std::string_view(block).substr(0, part));
      left -= part;
    }
    if (open) WriteAll(fd, tail_);
    ::close(fd);
  }
  static bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
  }

  const std::string path_, head_, unit_;
  const std::size_t count_;
  const std::string tail_;
  std::thread writer_;
};

// A 256 MiB line compiles as the listing without it does, from a pipe, with
// and without a character set to convert from.
TEST(BookvertMemory, GiantLineFromAPipeCompilesInFlatMemory) {
  KV_SKIP_UNLESS_PEAK_IS_THE_PROGRAMS();
  const std::string head = "D: Work\n", tail = "\nN: Bob\nT: 1\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-R"}, std::vector<std::string>{"--charset=UTF-8", "-R"}}) {
    SCOPED_TRACE(options.back() + " " + options.front());
    TempDir dir;
    WriteFile(dir / "small.lst", head + tail);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"small.lst", "small.phn"});
    const RunResult small = Bookvert(dir, args);
    ASSERT_EQ(small.status, 0) << small.err;

    PipedListing listing(dir, head, " ", kGiantLine, tail);
    RunOptions piped;
    piped.stdin_path = listing.path();
    args = options;
    args.insert(args.end(), {"/dev/stdin", "giant.phn"});
    const RunResult giant = Bookvert(dir, args, piped);
    EXPECT_EQ(giant.status, 0) << giant.err;
    EXPECT_EQ(giant.err, "");
    EXPECT_EQ(giant.out, kBookvertBanner +
                             "Compiling /dev/stdin to giant.phn \r\n>Work [2]\r\n"
                             "End of compilation. Directories [1]\r\n");
    EXPECT_EQ(ReadFile(dir / "giant.phn"), ReadFile(dir / "small.phn"));
    EXPECT_LE(giant.peak_kib, kPeakLimitKiB);
  }
}

// A check says each problem as it finds it, and keeps none: a listing of
// 100,000 errors is checked in flat memory.
TEST(BookvertMemory, CheckOfManyErrorsInFlatMemory) {
  KV_SKIP_UNLESS_PEAK_IS_THE_PROGRAMS();
  TempDir dir;
  {
    // One directory, and 100,000 entries more than it can hold.
    std::string errors = "D: Work\n";
    for (int i = 1; i < 32767 + 100000; ++i) errors += "N: e\n";
    WriteFile(dir / "errors.lst", errors);
  }
  const RunResult run = Bookvert(dir, {"--check", "-R", "errors.lst"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, kBookvertBanner +
                         "Checking errors.lst \r\nerrors.lst: 100000 errors, 0 "
                         "warnings\r\n");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 100000);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "bookvert: errors.lst:32768:1: error: the line opens one entry too many: a directory "
            "holds at most 32767 entries, the Sub-Dir entry included\n");
  EXPECT_LE(run.peak_kib, kPeakLimitKiB);
}

// A 256 MiB line whose every piece makes a note: the first notes are said,
// the rest counted.
TEST(BookvertMemory, CheckOfAGiantLineOfNotesInFlatMemory) {
  KV_SKIP_UNLESS_PEAK_IS_THE_PROGRAMS();
  TempDir dir;
  // Each piece of the line sets field 1 again, cutting the value before it.
  const std::string unit = "1: " + std::string(251, 'v');
  const std::size_t pieces = kGiantLine / unit.size();
  PipedListing listing(dir, "D: Work\nN: Bob\n", unit, pieces * unit.size(), "\n");
  RunOptions piped;
  piped.stdin_path = listing.path();
  const RunResult run = Bookvert(dir, {"--check", "-R", "/dev/stdin"}, piped);
  EXPECT_EQ(run.status, 0);  // warnings alone pass
  EXPECT_EQ(run.out, kBookvertBanner + "Checking /dev/stdin \r\n/dev/stdin: 0 errors, " +
                         std::to_string(pieces - 1) + " warnings\r\n");
  const std::size_t shown = phonebook::ListingReader::kNotedPieces;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), shown + 1);
  EXPECT_NE(run.err.find("bookvert: /dev/stdin:3:255: warning: line too long (" +
                         std::to_string(pieces * unit.size()) +
                         " characters; lines are read in pieces of 254): the value is cut at 251 "
                         "characters, and the rest from column 255 was read as a line of its "
                         "own, which set field 1\n"),
            std::string::npos);
  EXPECT_NE(run.err.find("bookvert: /dev/stdin: warning: " + std::to_string(pieces - 1 - shown) +
                         " more parts of lines too long\n"),
            std::string::npos);
  EXPECT_LE(run.peak_kib, kPeakLimitKiB);
}

// Read from UTF-8, a letter and the combining marks after it wait for the
// next read, which may bring more marks; endless marks on one letter must not
// make it wait for the whole text. Code page 1258 holds U+0301 (EC).
TEST(BookvertMemory, EndlessMarksOnALetterInFlatMemory) {
  KV_SKIP_UNLESS_PEAK_IS_THE_PROGRAMS();
  TempDir dir;
  constexpr std::size_t kMarks = 16u * 1024 * 1024;
  PipedListing listing(dir, "D: Work\nN: a", "\xCC\x81", 2 * kMarks, "\n");
  RunOptions piped;
  piped.stdin_path = listing.path();
  const RunResult run =
      Bookvert(dir, {"--check", "--charset=UTF-8", "--codepage=1258", "-R", "/dev/stdin"}, piped);
  EXPECT_EQ(run.status, 3);
  // The first mark composes with the letter (E1), the others are EC each.
  EXPECT_EQ(run.err, "bookvert: /dev/stdin:2:255: error: line too long (" +
                         std::to_string(3 + kMarks) +
                         " characters; lines are read in pieces of 254): the value is cut at 251 "
                         "characters, and the rest from column 255 was read as a line of its own, "
                         "which begins with byte EC, but after a record's lines only a directory "
                         "(\"D:\") or an entry (\"N:\") may begin\n");
  EXPECT_LE(run.peak_kib, kPeakLimitKiB);
}

}  // namespace
}  // namespace kv::test
