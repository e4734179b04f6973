// The look at a phone book about to be replaced: protected directories that
// hold entries, and bytes that are not a whole phone book.
#include "phonebook/protected_scan.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

// D3 14 type word, count 2 and limit 10, as in the other headers.
constexpr std::string_view kHeader2 = "D3 14 02 00 0A 00 0A 00";  // file header: 2 directories
constexpr std::string_view kSubDir = "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00";

std::string Directory(std::string_view password, std::string_view entries) {
  // A directory named Dir: two empty short strings, then the `password` hex, then the directory's
  // entry collection. "00" gives an empty password, and "00 00" an absent collection.
  return "8A 20 03 'Dir' 00 00 " + std::string(password) + " " + std::string(entries);
}

// Gives nullopt when the bytes are not exactly one whole phone book, and the count otherwise.
std::optional<int> Scan(const std::string& bytes) {
  MemorySource source(bytes);
  ByteReader reader(source);
  return phonebook::CountProtectedWithEntries(reader);
}

TEST(ProtectedScan, CountsProtectedDirectoriesHoldingEntries) {
  const std::string entries = "D3 14 02 00 0A 00 0A 00" + std::string(kSubDir) +
                              "A2 1C 00 03 'Bob' 00 00"  // entry Bob
                              "01";
  // A collection of one that holds only the Sub-Dir entry, which does not count as an entry.
  const std::string sub_dir_only = "D3 14 01 00 0A 00 0A 00" + std::string(kSubDir) + "01";
  struct Case {
    const char* name;
    std::string hex;
    std::optional<int> count;
  } cases[] = {
      {"open directories",
       std::string(kHeader2) + Directory("00", entries) + Directory("00", entries) + "01", 0},
      {"one protected with an entry",
       std::string(kHeader2) + Directory("01 'p'", entries) + Directory("00", entries) + "01", 1},
      {"both protected",
       std::string(kHeader2) + Directory("01 'p'", entries) + Directory("02 'pw'", entries) + "01",
       2},
      {"protected, Sub-Dir entry only",
       std::string(kHeader2) + Directory("01 'p'", sub_dir_only) + Directory("01 'p'", "00 00") +
           "01",
       0},
      {"bytes after the end",
       std::string(kHeader2) + Directory("01 'p'", entries) + Directory("00", entries) + "01 00",
       std::nullopt},
      {"cut short", std::string(kHeader2) + Directory("01 'p'", entries), std::nullopt},
      {"not a collection", "00 00 00 00 0A 00 0A 00 01", std::nullopt},
      {"a listing", "';' ' ' '*' '*' '*'", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Trailing bytes after the file's flag byte, a cut, a zero type word and listing text all give
    // nullopt, not 0.
    EXPECT_EQ(Scan(Hex(c.hex)), c.count);
  }
  // The worked example from the writer tests has no protected directory, so it counts 0.
  EXPECT_EQ(Scan(WorkBobPhonebook()), 0);
}

}  // namespace
}  // namespace kv::test
