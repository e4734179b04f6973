// Compiling with kept directories: the protected directories of an old
// phone book written back as they stand in place of their listing lines,
// and the errors a listing that touches them gets.
#include "phonebook/kept_directories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonebook/compile.h"
#include "tests/phonebook_fixtures.h"

namespace kv::phonebook {
namespace {

using test::DosLines;
using test::Hex;
using test::ToHex;

// An old book: Open (no password, Bob), Safe (password "pw", field 1 "x",
// an entry collection no compile writes: limit 30, delta 7, no Sub-Dir
// entry), Safe again (password "q", its collection absent), Plain.
std::string OldBook() {
  return Hex(
      "D3 14 04 00 0A 00 0A 00"                               // 4 directories
      "8A 20 04 'Open' 00 00 00"                              // Open
      "D3 14 02 00 0A 00 0A 00"                               // 2 entries
      "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00"        // Sub-Dir entry
      "A2 1C 01 '1' 03 'Bob' 00 00 01"                        // Bob, flag byte
      "8A 20 04 'Safe' 01 'x' 00 02 'pw'"                     // Safe, password pw
      "D3 14 01 00 1E 00 07 00"                               // 1 entry, limit 30, delta 7
      "A2 1C 02 '42' 05 'Alice' 00 00 01"                     // Alice, flag byte
      "8A 20 04 'Safe' 00 00 01 'q'"                          // Safe again, password q
      "00 00"                                                 // its collection absent
      "8A 20 05 'Plain' 00 00 00 D3 14 00 00 0A 00 0A 00 01"  // Plain, no entries
      "01");
}

// The records of the two Safe directories as the old book holds them.
const std::string kSafeBytes =
    Hex("8A 20 04 'Safe' 01 'x' 00 02 'pw' D3 14 01 00 1E 00 07 00"
        "A2 1C 02 '42' 05 'Alice' 00 00 01");
const std::string kSafeAgainBytes = Hex("8A 20 04 'Safe' 00 00 01 'q' 00 00");

struct Compiled {
  CompileResult result;
  std::string phonebook;
  std::string console;
  std::vector<std::string> notes;
};

Compiled CompileKept(const std::string& listing, ProtectedDirectories& kept,
                     bool past_errors = false) {
  MemorySource source(listing);
  ByteReader reader(source);
  MemorySink phonebook, console;
  ListingNotes notes(ListingNotes::kAll);
  Compiled out;
  out.result =
      Compile(reader, phonebook, console, NamesAsTheyAre(), &notes, past_errors, nullptr, &kept);
  out.phonebook = phonebook.bytes();
  out.console = console.bytes();
  out.notes = notes.Lines("book.lst");
  return out;
}

TEST(ProtectedDirectoriesTest, GivesEachOnceByNameInTheBooksOrder) {
  const std::string book = OldBook();
  ProtectedDirectories kept(book);
  const KeptDirectory* first = kept.Take("Safe");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->password, "pw");
  EXPECT_EQ(first->field1, "x");
  EXPECT_EQ(ToHex(first->entries), ToHex(Hex("D3 14 01 00 1E 00 07 00"
                                             "A2 1C 02 '42' 05 'Alice' 00 00 01")));
  EXPECT_EQ(first->count, 1);
  EXPECT_EQ(first->held, 1);
  EXPECT_EQ(kept.Untaken().size(), 1u);
  const KeptDirectory* second = kept.Take("Safe");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->password, "q");
  EXPECT_EQ(ToHex(second->entries), "00 00");
  EXPECT_EQ(second->count, 0);
  EXPECT_EQ(kept.Take("Safe"), nullptr);
  EXPECT_EQ(kept.Take("Open"), nullptr);  // not protected
  EXPECT_TRUE(kept.Untaken().empty());
  kept.Reset();
  EXPECT_EQ(kept.Untaken().size(), 2u);
}

// A book cut short gives the protected directories read whole before the cut.
TEST(ProtectedDirectoriesTest, BookCutShort) {
  const std::string book = OldBook();
  const std::size_t safe_end = book.find(kSafeBytes) + kSafeBytes.size();
  const std::size_t again_end = book.find(kSafeAgainBytes) + kSafeAgainBytes.size();
  for (std::size_t size = 0; size <= book.size(); ++size) {
    SCOPED_TRACE(size);
    const std::string cut = book.substr(0, size);
    ProtectedDirectories kept(cut);
    const std::size_t whole = size >= again_end ? 2 : size >= safe_end ? 1 : 0;
    EXPECT_EQ(kept.Untaken().size(), whole);
  }
}

// The listing as decompiling writes it for OldBook(), Bob's T changed: the
// protected directories come back byte for byte, the rest compiled.
TEST(CompileKeptTest, ProtectedDirectoriesWrittenAsTheyStand) {
  const std::string book = OldBook();
  ProtectedDirectories kept(book);
  const Compiled out = CompileKept(DosLines({
                                       "D: Open",
                                       "N: Bob",
                                       "T: 2",
                                       "D: Safe",
                                       "1: x",
                                       "; [Password protected area - skipped]",
                                       "D: Safe",
                                       "; [Password protected area - skipped]",
                                       "D: Plain",
                                   }),
                                   kept);
  EXPECT_EQ(out.result.status, CompileResult::Status::kOk);
  EXPECT_EQ(out.console, DosLines({">Open [2]", ">Safe [1]", ">Safe [0]", ">Plain [1]"}));
  EXPECT_NE(out.phonebook.find(kSafeBytes + kSafeAgainBytes), std::string::npos)
      << ToHex(out.phonebook);
  EXPECT_EQ(out.phonebook.substr(0, 8), Hex("D3 14 04 00 0A 00 0A 00"));
  EXPECT_TRUE(kept.Untaken().empty());
  EXPECT_TRUE(out.notes.empty());
}

// A field the listing changes is written as the listing has it; the
// password and entries stay.
TEST(CompileKeptTest, ChangedFieldOfAKeptDirectory) {
  const std::string book = OldBook();
  ProtectedDirectories kept(book);
  const Compiled out = CompileKept(DosLines({"D: Safe", "1: y", "2: z"}), kept);
  EXPECT_EQ(ToHex(out.phonebook),
            ToHex(Hex("D3 14 01 00 0A 00 0A 00"
                      "8A 20 04 'Safe' 01 'y' 01 'z' 02 'pw' D3 14 01 00 1E 00 07 00"
                      "A2 1C 02 '42' 05 'Alice' 00 00 01"
                      "01")));
}

// The errors: a renamed protected directory at its "D:" line, an entry in
// a kept one; going past errors, each is noted.
TEST(CompileKeptTest, RenamedAndFilledProtectedDirectories) {
  const struct {
    const char* name;
    std::string listing;
    std::string_view problem;
    std::uint64_t line;
    std::vector<std::string> notes;
  } cases[] = {
      {"renamed",
       DosLines({"D: Open", "D: Vault", "1: x", "; [Password protected area - skipped]"}),
       kProtectedRenamed,
       2,
       {"book.lst:2:1: error: the line names a directory marked password-protected, but no "
        "protected directory of this name is left in the phone book: one cannot be renamed "
        "here, since its entries are not shown; give it back its name, or delete its lines to "
        "delete it"}},
      {"an entry added",
       DosLines({"D: Safe", "; [Password protected area - skipped]", "", "N: Eve", "T: 1",
                 "D: Open", "N: Bob"}),
       kKeptEntry,
       4,
       {"book.lst:4:1: error: the line opens an entry in a password-protected directory, whose "
        "entries are kept as they are and cannot be edited here; delete the entry's lines"}},
      {"both, past the first",
       DosLines({"D: Vault", "; [Password protected area - skipped]", "D: Safe", "N: Eve"}),
       kProtectedRenamed,
       1,
       {"book.lst:1:1: error: the line names a directory marked password-protected, but no "
        "protected directory of this name is left in the phone book: one cannot be renamed "
        "here, since its entries are not shown; give it back its name, or delete its lines to "
        "delete it",
        "book.lst:4:1: error: the line opens an entry in a password-protected directory, whose "
        "entries are kept as they are and cannot be edited here; delete the entry's lines"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string book = OldBook();
    ProtectedDirectories kept(book);
    const Compiled out = CompileKept(c.listing, kept, /*past_errors=*/true);
    EXPECT_EQ(out.result.status, CompileResult::Status::kBadListing);
    EXPECT_EQ(out.result.problem, c.problem);
    EXPECT_EQ(out.result.line, c.line);
    EXPECT_EQ(out.notes, c.notes);
  }
}

// Without kept directories a compile reads the marks as the comments they
// are: a marked directory is an empty one, with entries if it has some.
TEST(CompileKeptTest, MarksMeanNothingWithoutKeptDirectories) {
  const std::string listing =
      DosLines({"D: Vault", "; [Password protected area - skipped]", "N: Eve"});
  MemorySource source(listing);
  ByteReader reader(source);
  MemorySink phonebook, console;
  const CompileResult result = Compile(reader, phonebook, console);
  EXPECT_EQ(result.status, CompileResult::Status::kOk);
  EXPECT_EQ(console.bytes(), DosLines({">Vault [2]"}));
}

}  // namespace
}  // namespace kv::phonebook
