// Phone book -> listing -> phone book over generated phone books: what comes
// back is the book with the known losses of the listing applied, and a book
// that has been through once comes through again unchanged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "phonebook/compile.h"
#include "phonebook/decompile.h"
#include "phonebook/phonebook_format.h"
#include "tests/phonebook_runs.h"
#include "tests/support/test_support.h"
#include "tests/support/through_buffers.h"

namespace kv::phonebook {
namespace {

struct Entry {
  std::string t_field, name, field1, field2;
};

struct Directory {
  std::string name, field1, field2, password;
  bool present = true;  // false: the entry collection is absent
  std::vector<Entry> entries;
};

using Book = std::vector<Directory>;

const Entry kSubDir = {" ", "..", " Return to Groups", ""};

std::string Write(const Book& book) {
  MemorySink out;
  WriteCollectionHeader(out, static_cast<std::int16_t>(book.size()));
  for (const Directory& d : book) {
    WriteDirectoryRecord(out, d.name, d.field1, d.field2, d.password);
    if (!d.present) {
      out.WriteWord(0);
      continue;
    }
    WriteCollectionHeader(out, static_cast<std::int16_t>(d.entries.size()));
    for (const Entry& e : d.entries) WriteEntryRecord(out, e.t_field, e.name, e.field1, e.field2);
    WriteFlagByte(out);
  }
  WriteFlagByte(out);
  return out.bytes();
}

// What a value becomes on its way through the listing: it is listed up to
// its first zero byte, its CR bytes are dropped on reading, and a line holds
// 251 bytes of value (the generator makes the rest of a longer one a line
// that is skipped).
std::string Survivor(const std::string& value) {
  std::string out;
  for (char byte : value) {
    if (byte == '\0') break;
    if (byte != '\r') out.push_back(byte);
  }
  if (out.size() > 251) out.resize(251);
  return out;
}

// The book that compiling the listing of `book` must give: passwords empty,
// a protected directory with no entries, every directory with exactly one
// Sub-Dir entry, first, with its fixed fields.
Book Expected(const Book& book) {
  Book out;
  for (const Directory& d : book) {
    Directory e{Survivor(d.name), Survivor(d.field1), Survivor(d.field2), "", true, {kSubDir}};
    bool listed = d.present && d.password.empty();
    for (const Entry& entry : listed ? d.entries : std::vector<Entry>()) {
      if (entry.name == "..") continue;
      e.entries.push_back({Survivor(entry.t_field), Survivor(entry.name), Survivor(entry.field1),
                           Survivor(entry.field2)});
    }
    out.push_back(e);
  }
  return out;
}

std::string ConsoleOf(const Book& expected) {
  std::string console;
  for (const Directory& d : expected) {
    console += ">" + d.name + " [" + std::to_string(d.entries.size()) + "]\r\n";
  }
  return console;
}

std::string DecompileToListing(const std::string& phonebook) {
  test::Decompiled out = test::ReadThrough(phonebook, test::kLargeBuffer, test::DecompileFrom);
  EXPECT_EQ(out.result.status, DecompileResult::Status::kOk);
  return out.listing;
}

using test::Compiled;

Compiled CompileListing(const std::string& listing) {
  return test::ReadThrough(listing, test::kLargeBuffer, test::CompileFrom);
}

class BookGenerator {
 public:
  explicit BookGenerator(unsigned seed) : random_(seed) {}

  enum class Kind {
    // One that compiling gives back unchanged: values the listing keeps
    // whole, no password, every directory with its Sub-Dir entry first.
    kSettled,
    // Anything the format holds, with values the listing shows on one line.
    kAnything,
    // Anything, with values dense in the bytes the listing changes (zero,
    // CR, LF, 0x1A) and in tags, or 251 to 255 bytes long: an LF in a value
    // begins a listing line of its own, which may look like a tagged line.
    kHostile,
  };

  Book Next(Kind kind) {
    const bool settled = kind == Kind::kSettled;
    settled_ = settled;
    hostile_ = kind == Kind::kHostile;
    Book book(static_cast<std::size_t>(Uniform(settled ? 1 : 0, 6)));
    for (Directory& d : book) {
      d.name = Text();
      d.field1 = Chance(50) ? Text() : "";
      d.field2 = Chance(30) ? Text() : "";
      if (settled) {
        d.entries.push_back(kSubDir);
        for (int n = Uniform(0, 9); n > 0; --n) d.entries.push_back(Shown());
        continue;
      }
      d.present = Chance(85);
      d.password = Chance(20) ? Hidden(1) : "";
      bool hidden = !d.password.empty() || !d.present;
      if (Chance(60)) d.entries.push_back(Chance(80) ? kSubDir : Entry{"x", "..", "odd", "y"});
      for (int n = Uniform(0, 9); n > 0; --n) d.entries.push_back(hidden ? HiddenEntry() : Shown());
      // A Sub-Dir entry out of place is dropped like any other.
      if (Chance(10)) {
        auto middle = static_cast<std::ptrdiff_t>(d.entries.size() / 2);
        d.entries.insert(d.entries.begin() + middle, kSubDir);
      }
    }
    return book;
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }

  // A value that decompiling lists on one line: no LF, no 0x1A (unless
  // hostile).
  std::string Text() {
    if (hostile_) return HostileText();
    int kind = Uniform(1, 100);
    if (kind <= 20) return "";
    if (kind <= 80) {
      std::string text;
      for (int n = Uniform(1, 24); n > 0; --n) {
        int odd = settled_ ? 100 : Uniform(1, 100);
        text.push_back(odd <= 5 ? '\r' : odd <= 8 ? '\0' : PlainByte());
      }
      return text;
    }
    if (kind <= 90 || settled_) return Plain(251);  // the longest value a listing line holds
    // 252 to 255 bytes: cut after 251, the rest a line that is skipped.
    std::string text = Plain(Uniform(252, 255));
    text[251] = Chance(50) ? ' ' : ';';
    return text;
  }

  std::string HostileText() {
    static const char kBytes[] = {'\0', '\r', '\n', '\n', '\x1A', ' ', ';', 'D',   ':',
                                  'N',  'T',  '1',  '2',  '.',    '.', 'x', '\xFF'};
    const int kind = Uniform(1, 100);
    const int length = kind <= 10 ? 0 : kind <= 70 ? Uniform(1, 24) : Uniform(251, 255);
    std::string text;
    for (int i = 0; i < length; ++i) text += kBytes[Uniform(0, sizeof kBytes - 1)];
    return text;
  }

  // An entry name that comes back as itself, not as a second Sub-Dir entry.
  Entry Shown() {
    Entry e{Text(), Text(), Chance(50) ? Text() : "", Chance(50) ? Text() : ""};
    while (Survivor(e.name) == "..") e.name = Text();
    return e;
  }

  // Anything at all: passwords and entries that are never listed.
  std::string Hidden(int min_length) {
    std::string text(static_cast<std::size_t>(Uniform(min_length, 255)), '\0');
    for (char& byte : text) byte = static_cast<char>(Uniform(0, 255));
    return text;
  }
  Entry HiddenEntry() { return {Hidden(0), Hidden(0), Hidden(0), Hidden(0)}; }

  std::string Plain(int length) {
    std::string text(static_cast<std::size_t>(length), ' ');
    for (char& byte : text) byte = PlainByte();
    return text;
  }
  // Any byte but those the listing changes: 0, LF, CR, 0x1A.
  char PlainByte() {
    while (true) {
      int byte = Uniform(1, 255);
      if (byte != '\n' && byte != '\r' && byte != 0x1A) return static_cast<char>(byte);
    }
  }

  std::mt19937 random_;
  bool settled_ = false;
  bool hostile_ = false;
};

using Kind = BookGenerator::Kind;

TEST(CompileRoundTrip, GeneratedPhonebooksComeBackAsExpected) {
  BookGenerator generator(20240611);
  int unchanged = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const bool settled = round % 3 == 0;
    Book book = generator.Next(settled ? Kind::kSettled : Kind::kAnything);
    const std::string original = Write(book);
    const std::string listing = DecompileToListing(original);
    const Book expected = Expected(book);

    Compiled first = CompileListing(listing);
    if (book.empty()) {
      // A listing needs a directory: the four lines of an empty book's
      // listing do not compile.
      EXPECT_EQ(CompileErrorText(first.result), "Error in line 5: First characters must be 'D:'");
      continue;
    }
    ASSERT_EQ(first.result.status, CompileResult::Status::kOk) << CompileErrorText(first.result);
    ASSERT_EQ(test::ToHex(first.phonebook), test::ToHex(Write(expected)));
    EXPECT_EQ(first.console, ConsoleOf(expected));
    EXPECT_EQ(first.result.directories, static_cast<int>(book.size()));

    // A compiled book has lost all it can lose: the second trip is exact
    // both ways.
    const std::string relisted = DecompileToListing(first.phonebook);
    Compiled second = CompileListing(relisted);
    ASSERT_EQ(second.phonebook, first.phonebook);
    if (settled) {
      EXPECT_TRUE(first.phonebook == original);
      EXPECT_EQ(relisted, listing);
    }
    if (first.phonebook == original) ++unchanged;
  }
  // Most unsettled books lose something on the way.
  EXPECT_LT(unchanged, 150);
}

// Overwrites one to three bytes of `book` with bytes that change what a
// count, a length or a value means, or cuts it short.
void Damage(std::string& book, std::mt19937& random) {
  auto uniform = [&random](std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(0, high)(random);
  };
  if (book.empty()) return;
  if (uniform(1) == 0) {
    book.resize(uniform(book.size() - 1));
    return;
  }
  static const char kBytes[] = {'\x00', '\x01', '\x0A', '\x0D', '\x1A', '\x80', '\xFF'};
  for (std::size_t n = 1 + uniform(2); n > 0; --n) {
    book[uniform(book.size() - 1)] = kBytes[uniform(sizeof kBytes - 1)];
  }
}

// Both conversions give what the plainly written reference gives, in short
// reads and in large ones, on generated books of every kind, three in eight
// of them damaged, and on their listings: a hostile book's listing has lines
// broken by LF bytes, cut by zero bytes, lines of 255 bytes and more, and
// the 0x1A that ends the text.
TEST(CompileRoundTrip, BothConversionsGiveTheReferencesBytes) {
  BookGenerator generator(20261217);
  std::mt19937 random(20261218);
  const Kind kKinds[] = {Kind::kSettled, Kind::kAnything, Kind::kHostile, Kind::kHostile};
  int listed = 0, compiled = 0;
  for (int round = 0; round < 160; ++round) {
    SCOPED_TRACE(round);
    std::string book = Write(generator.Next(kKinds[round % 4]));
    if (round % 4 == 1 || round % 8 == 3) Damage(book, random);
    const test::Decompiled decompiled = test::DecompileAsTheReference(book);
    if (decompiled.result.status != DecompileResult::Status::kOk) continue;
    ++listed;
    if (test::CompileAsTheReference(decompiled.listing).result.status ==
        CompileResult::Status::kOk) {
      ++compiled;
    }
  }
  // Enough of each outcome to matter.
  EXPECT_GT(listed, 120);
  EXPECT_GT(compiled, 60);
  EXPECT_LT(compiled, listed - 20);
}

// Headers are filled in at their own positions however far into the file
// they stand: no 64 KiB limit.
TEST(CompileRoundTrip, PhonebookOverSixtyFourKilobytes) {
  Book book;
  for (int d = 0; d < 40; ++d) {
    Directory directory{"Directory " + std::to_string(d), "field one", "", "", true, {kSubDir}};
    for (int e = 0; e < 150; ++e) {
      directory.entries.push_back({"+7 495 123-45-67", "\x88\xa2\xa0\xad " + std::to_string(e),
                                   "Street of the long address, 12", ""});
    }
    book.push_back(directory);
  }
  const std::string original = Write(book);
  ASSERT_GT(original.size(), 4u * 65536);
  const std::string listing = DecompileToListing(original);
  Compiled compiled = CompileListing(listing);
  ASSERT_EQ(compiled.result.status, CompileResult::Status::kOk);
  EXPECT_TRUE(compiled.phonebook == original);
  EXPECT_EQ(DecompileToListing(compiled.phonebook), listing);
}

}  // namespace
}  // namespace kv::phonebook
