// Black-box tests of `bookvert -R`: exact console bytes, exit status, phone
// book bytes, and an existing phone book untouched when a run fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/byte_io.h"
#include "phonebook/phonebook_format.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

const std::string kBookvert = ProgramPath("KV_BOOKVERT", KV_BOOKVERT);
// Every run's standard output starts with this banner, CR LF on both sides, so tests compare
// run.out against kBanner plus the expected text; a change to the banner breaks every exact-bytes
// check.
const std::string kBanner = "\r\n*** Bookvert v1.1 ***\r\n";

// The listing decompiling writes for WorkBobPhonebook().
const std::string kWorkBobListing =
    DosLines({"; *** Korvane Phonebook ***", "; decompiled by Bookvert v1.1 ", "", kSeparator,
              "D: Work", kSeparator, "", "; <Sub-Dir entry>", "", "N: Bob", "T: 123", "", "",
              "; [End of decompiled phonebook]"});

// Runs the program inside the temp directory, so relative arguments and default outputs such as
// kv.phn resolve there. The options are taken by value, so setting cwd does not touch the caller's
// copy.
RunResult Bookvert(const TempDir& dir, const std::vector<std::string>& args,
                   RunOptions options = {}) {
  options.cwd = dir.path();
  return RunProgram(kBookvert, args, options);
}

TEST(BookvertCompileCli, CompilesToTheDefaultPhonebook) {
  TempDir dir;
  WriteFile(dir / "kvphn.lst", kWorkBobListing);
  RunResult run = Bookvert(dir, {"-R", "kvphn.lst"});
  // The count after a directory includes its Sub-Dir entry: Work holds the Sub-Dir entry and Bob,
  // giving [2].
  EXPECT_EQ(run.out, kBanner + DosLines({"Compiling kvphn.lst to kv.phn ", ">Work [2]",
                                         "End of compilation. Directories [1]"}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ToHex(ReadFile(dir / "kv.phn")), ToHex(WorkBobPhonebook()));
  // The file list proves that no temporary or stray file is left beside the result.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"kv.phn", "kvphn.lst"}));
}

TEST(BookvertCompileCli, ReplacesAnExistingPhonebookKeepingItsMode) {
  TempDir dir;
  // The last line "D: C" has no CR LF and no entries, yet it compiles to ">C [1]", its Sub-Dir
  // entry alone.
  WriteFile(dir / "edited.lst", "D: A\r\nN: b\r\nD: C");
  WriteFile(dir / "book.phn", "old phone book", 0600);
  // Lower-case -r placed after the listing is accepted as well.
  RunResult run = Bookvert(dir, {"edited.lst", "-r", "book.phn"});
  EXPECT_EQ(run.out, kBanner + DosLines({"Compiling edited.lst to book.phn ", ">A [2]", ">C [1]",
                                         "End of compilation. Directories [2]"}));
  EXPECT_EQ(run.status, 0);
  // Only the header bytes are compared, which is enough to show that the old text was replaced.
  EXPECT_EQ(ReadFile(dir / "book.phn").substr(0, 8), Hex("D3 14 02 00 0A 00 0A 00"));
  if (!TargetIsWindows()) {  // POSIX modes only
    EXPECT_EQ(ModeOf(dir / "book.phn"), 0600u);
  }
}

// The bundled sample comes back whole except for its protected directory,
// which returns without password and with only its Sub-Dir entry.
TEST(BookvertCompileCli, SampleRoundTripLosesOnlyTheProtectedEntries) {
  TempDir dir;
  WriteFile(dir / "kv.phn", ReadFile(KV_SOURCE_DIR "/examples/kv.phn"));
  ASSERT_EQ(Bookvert(dir, {"kv.phn"}).status, 0);
  // -R given last in the argument list also works.
  ASSERT_EQ(Bookvert(dir, {"kvphn.lst", "again.phn", "-R"}).status, 0);
  ASSERT_EQ(Bookvert(dir, {"again.phn", "again.lst"}).status, 0);
  std::string listing = ReadFile(dir / "kvphn.lst");
  const std::string skipped = "; [Password protected area - skipped]\r\n";
  std::size_t at = listing.find(skipped);
  ASSERT_NE(at, std::string::npos);
  listing.replace(at, skipped.size(), "; <Sub-Dir entry>\r\n\r\n");
  EXPECT_EQ(ReadFile(dir / "again.lst"), listing);
}

TEST(BookvertCompileCli, LargePhonebookComesBackByteForByte) {
  TempDir dir;
  const std::string original = LargePhonebook(6, 2000);  // headers far past 64 KiB
  // Guards the size this test relies on; a smaller book would not stress the large headers.
  ASSERT_GT(original.size(), 600u * 1024);
  WriteFile(dir / "big.phn", original);
  ASSERT_EQ(Bookvert(dir, {"big.phn", "big.lst"}).status, 0);
  RunResult run = Bookvert(dir, {"-R", "big.lst", "again.phn"});
  EXPECT_EQ(run.status, 0);
  // EXPECT_TRUE on == keeps gtest from printing hundreds of KiB of bytes when the check fails.
  EXPECT_TRUE(ReadFile(dir / "again.phn") == original);
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  std::string expected_out;  // console after the banner
  // The expected exit status: the cases below use 3 for listing errors and 2 for files that cannot
  // be opened.
  int status;
};

// Whatever fails, the phone book that was there stays byte-identical, and no
// temporary file is left.
TEST(BookvertCompileCli, FailuresLeaveThePhonebookUntouched) {
  const std::string old_book = WorkBobPhonebook();
  // clang-format off
  FailureCase cases[] = {
      {"error in the middle", {"-R", "bad.lst"},
       DosLines({"Compiling bad.lst to kv.phn ", ">Work [2]",
                 ">Home Error in line 9: First characters must be 'D:' or 'N:'"}),
       3},
      {"directory line without colon", {"-R", "nocolon.lst"},
       DosLines({"Compiling nocolon.lst to kv.phn ", ">Work [1]",
                 "Error in line 2: First characters must be 'D:'"}),
       3},
      {"empty listing", {"-R", "empty.lst"},
       DosLines({"Compiling empty.lst to kv.phn ",
                 "Error in line 1: First characters must be 'D:'"}),
       3},
      {"missing listing", {"-R", "missing.lst"},
       "Compiling missing.lst to kv.phn \r\nCan't open missing.lst", 2},
      {"read-only phone book", {"-R", "good.lst", "readonly.phn"},
       "Compiling good.lst to readonly.phn \r\nCan't open readonly.phn", 2},
      {"directory as target", {"-R", "good.lst", "subdir"},
       "Compiling good.lst to subdir \r\nCan't open subdir", 2},
      {"listing onto itself", {"-R", "good.lst", "./good.lst"},
       DosLines({"Compiling good.lst to ./good.lst ",
                 "Input and output are the same file: ./good.lst"}),
       2},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Labels any failure with the case name, since all cases share one loop.
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "kv.phn", old_book);
    WriteFile(dir / "readonly.phn", old_book, 0444);
    WriteFile(dir / "good.lst", kWorkBobListing);
    WriteFile(dir / "bad.lst", DosLines({"; edited", "D: Work", "N: Bob", "T: 123", "", "D: Home",
                                         "1: family", "; phones", "t: 555"}));
    WriteFile(dir / "nocolon.lst", "D: Work\r\nD Home\r\nN: Bob\r\n");
    WriteFile(dir / "empty.lst", "");
    // Gives the "directory as target" case a directory standing where the output file would go.
    ASSERT_EQ(::mkdir((dir / "subdir").c_str(), 0755), 0);
    // The snapshot is taken after every fixture exists, so the list check after the run catches
    // any file a failed run creates or deletes.
    std::vector<std::string> before = dir.List();

    RunResult run = Bookvert(dir, c.args);
    EXPECT_EQ(run.out, kBanner + c.expected_out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(dir.List(), before);
    // All guarded files are checked in every case, whichever one that case targets.
    EXPECT_TRUE(ReadFile(dir / "kv.phn") == old_book);
    EXPECT_TRUE(ReadFile(dir / "readonly.phn") == old_book);
    EXPECT_EQ(ReadFile(dir / "good.lst"), kWorkBobListing);
  }
}

TEST(BookvertCompileCli, ABadListingCreatesNoPhonebook) {
  TempDir dir;
  WriteFile(dir / "kvphn.lst", "; only a comment\r\n");
  RunResult run = Bookvert(dir, {"kvphn.lst", "-R"});
  EXPECT_EQ(run.out, kBanner + DosLines({"Compiling kvphn.lst to kv.phn ",
                                         "Error in line 2: First characters must be 'D:'"}));
  EXPECT_EQ(run.status, 3);
  // A failed compile leaves no kv.phn behind at all.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"kvphn.lst"});
}

TEST(BookvertCompileCli, FullDiskReportsTheWriteAndKeepsTheOldPhonebook) {
  TempDir dir;
  WriteFile(dir / "big.phn", LargePhonebook(4, 500));
  ASSERT_EQ(Bookvert(dir, {"big.phn", "big.lst"}).status, 0);
  WriteFile(dir / "kv.phn", WorkBobPhonebook());
  std::vector<std::string> before = dir.List();
  RunOptions options;
  options.file_size_limit = 64 * 1024;  // the phone book is far larger
  // By POSIX, a write past the file size limit raises SIGXFSZ, which ends the process unless
  // ignored; when it is ignored, the write fails instead and the program must report it with
  // status 4.
  options.ignore_sigxfsz = true;
  RunResult run = Bookvert(dir, {"big.lst", "-R"}, options);
  EXPECT_EQ(run.status, 4);
  std::string expected_out = "Compiling big.lst to kv.phn \r\n";
  for (int d = 0; d < 4; ++d)
    expected_out += ">\x8e\xe2\xa4\xa5\xab " + std::to_string(d) + " [501]\r\n";
  EXPECT_EQ(run.out, kBanner + expected_out + "Error writing kv.phn\r\n");
  // The old phone book stays byte-identical, and the file list shows that no partial output
  // remains.
  EXPECT_TRUE(ReadFile(dir / "kv.phn") == WorkBobPhonebook());
  EXPECT_EQ(dir.List(), before);
}

}  // namespace
}  // namespace kv::test
