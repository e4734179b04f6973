// The one walk of a phone book: what its visitor is shown, in what order and
// at which offsets, and how a walk that cannot finish ends.
#include "phonebook/phonebook_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/trickle_source.h"

namespace kv::test {
namespace {

using phonebook::WalkResult;
using Part = WalkResult::Part;
using Status = WalkResult::Status;

// Two directories: "Work" with the Sub-Dir entry and Bob, then "E" without
// an entry collection. 75 bytes.
std::string TwoDirectories() {
  return Hex(
      "D3 14 02 00 0A 00 0A 00"                         // 0: file header, 2 directories
      "8A 20 04 'Work' 00 00 00"                        // 8: directory Work
      "D3 14 02 00 0A 00 0A 00"                         // 18: its entries: 2
      "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00"  // 26: Sub-Dir entry
      "A2 1C 03 '123' 03 'Bob' 00 00"                   // 52: entry Bob
      "01"                                              // 64: flag byte of the entries
      "8A 20 01 'E' 00 00 00"                           // 65: directory E
      "00 00"                                           // 72: absent entry collection
      "01");                                            // 74: flag byte of the file
}

// Writes down each callback; returns false at the one named `stop_at`.
struct Tracer {
  std::string trace;
  std::string stop_at;

  bool Note(const std::string& event) {
    trace += event + "; ";
    return event.rfind(stop_at, 0) != 0 || stop_at.empty();
  }
  bool Book(const phonebook::CollectionHeader& header) {
    return Note("book " + std::to_string(header.count));
  }
  bool Directory(const phonebook::DirectoryRecord& directory, std::uint64_t at) {
    return Note("directory " + std::string(directory.name.Bytes()) + " at " + std::to_string(at));
  }
  bool Entries(const phonebook::CollectionHeader& entries, bool present) {
    return Note(present ? "entries " + std::to_string(entries.count) : "absent");
  }
  bool Entry(const phonebook::EntryView& entry, std::uint64_t at) {
    return Note("entry " + std::string(entry.name) + (entry.IsSubDir() ? " (Sub-Dir)" : "") +
                " at " + std::to_string(at));
  }
  bool DirectoryEnd() { return Note("end"); }
};

WalkResult Walk(ByteSource& source, Tracer& tracer) {
  ByteReader in(source, ByteReader::kMinBufferSize);
  return phonebook::WalkPhonebook(in, tracer);
}

TEST(PhonebookWalk, ShowsEachPartInOrderWithItsOffset) {
  const std::string book = TwoDirectories();
  MemorySource source(book);
  Tracer tracer;
  EXPECT_EQ(Walk(source, tracer).status, Status::kComplete);
  EXPECT_EQ(tracer.trace,
            "book 2; directory Work at 8; entries 2; entry .. (Sub-Dir) at 26; entry Bob at 52; "
            "end; directory E at 65; absent; end; ");
}

TEST(PhonebookWalk, ACallbackThatSaysNoStopsTheWalk) {
  for (const char* stop_at : {"book", "directory Work", "entries", "entry Bob", "end"}) {
    SCOPED_TRACE(stop_at);
    const std::string book = TwoDirectories();
    MemorySource source(book);
    Tracer tracer{"", stop_at};
    EXPECT_EQ(Walk(source, tracer).status, Status::kStopped);
    const std::size_t stopped = tracer.trace.find(stop_at);
    ASSERT_NE(stopped, std::string::npos);
    EXPECT_EQ(tracer.trace.find("; ", stopped) + 2, tracer.trace.size()) << tracer.trace;
  }
}

TEST(PhonebookWalk, EveryCutIsTruncatedAtItsSizeInThePartItCuts) {
  const std::string book = TwoDirectories();
  const auto part_at = [](std::size_t size) {
    if (size < 8) return Part::kHeader;
    if (size < 18) return Part::kDirectory;
    if (size < 65) return Part::kEntries;
    if (size < 72) return Part::kDirectory;
    if (size < 74) return Part::kEntries;
    return Part::kEnd;
  };
  for (std::size_t size = 0; size < book.size(); ++size) {
    SCOPED_TRACE(size);
    MemorySource source(std::string_view(book).substr(0, size));
    Tracer tracer;
    const WalkResult result = Walk(source, tracer);
    EXPECT_EQ(result.status, Status::kTruncated);
    EXPECT_EQ(result.bytes_read, size);
    EXPECT_EQ(result.part, part_at(size));
  }
}

// Hands out its bytes, then fails (EIO) instead of ending.
using test::FailsAfter;

TEST(PhonebookWalk, AFailedReadIsReportedWithItsErrno) {
  const std::string book = TwoDirectories();
  for (std::size_t size : {0u, 8u, 30u, 64u, 74u}) {
    SCOPED_TRACE(size);
    FailsAfter source(std::string_view(book).substr(0, size));
    Tracer tracer;
    const WalkResult result = Walk(source, tracer);
    EXPECT_EQ(result.status, Status::kReadFailed);
    EXPECT_EQ(result.error, 5);
  }
}

}  // namespace
}  // namespace kv::test
