// Black-box tests of bookvert --export and --import: exact console bytes,
// statuses and files, and the round trips phone book -> vCard or CSV ->
// listing -> phone book, on the sample and on generated books. Refused
// command lines and failed runs are in bookvert_cli_test.cc's tables. They
// run against the Windows programs too, which must give the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "phonebook/phonebook_format.h"
#include "phonebook/phonebook_walk.h"
#include "tests/bookvert_cli.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

const std::string& kBanner = kBookvertBanner;

struct Entry {
  std::string t_field, name, field1, field2;
};

struct Directory {
  std::string name, field1, field2, password;
  bool present = true;         // false: the entry collection is absent
  std::vector<Entry> entries;  // after the Sub-Dir entry
};

using Book = std::vector<Directory>;

// A phone book as bookvert writes it (each directory's Sub-Dir entry first),
// with passwords and absent collections where asked.
std::string Write(const Book& book) {
  MemorySink out;
  phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(book.size()));
  for (const Directory& d : book) {
    phonebook::WriteDirectoryRecord(out, d.name, d.field1, d.field2, d.password);
    if (!d.present) {
      out.WriteWord(0);
      continue;
    }
    phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(d.entries.size() + 1));
    phonebook::WriteSubDirEntry(out);
    for (const Entry& e : d.entries) {
      phonebook::WriteEntryRecord(out, e.t_field, e.name, e.field1, e.field2);
    }
    phonebook::WriteFlagByte(out);
  }
  phonebook::WriteFlagByte(out);
  return out.bytes();
}

// Collects a phone book that bookvert wrote (each directory's Sub-Dir entry
// first, which is left out here).
using CollectedBook = Book;  // named apart: the walk's callbacks take the names
struct BookCollector {
  CollectedBook book;

  bool Book(const phonebook::CollectionHeader&) { return true; }
  bool Directory(const phonebook::DirectoryRecord& record, std::uint64_t) {
    book.push_back({std::string(record.name.Bytes()),
                    std::string(record.field1.Bytes()),
                    std::string(record.field2.Bytes()),
                    std::string(record.password.Bytes()),
                    false,
                    {}});
    return true;
  }
  bool Entries(const phonebook::CollectionHeader&, bool present) {
    book.back().present = present;
    return true;
  }
  bool Entry(const phonebook::EntryView& entry, std::uint64_t) {
    if (entry.IsSubDir()) return true;
    book.back().entries.push_back({std::string(entry.t_field), std::string(entry.name),
                                   std::string(entry.field1), std::string(entry.field2)});
    return true;
  }
  bool DirectoryEnd() { return true; }
};

Book Read(const std::string& bytes) {
  MemorySource source(bytes);
  ByteReader in(source);
  BookCollector collector;
  EXPECT_EQ(phonebook::WalkPhonebook(in, collector).status,
            phonebook::WalkResult::Status::kComplete);
  return collector.book;
}

// What a round trip through vCard gives back: the directories whose entries
// are exported (neither protected nor empty), passwords empty.
Book ThroughVcard(const Book& book) {
  Book out;
  for (const Directory& d : book) {
    if (!d.password.empty() || d.entries.empty() || !d.present) continue;
    out.push_back({d.name, d.field1, d.field2, "", true, d.entries});
  }
  return out;
}

// Through CSV: every directory, protected ones empty, passwords empty.
Book ThroughCsv(const Book& book) {
  Book out;
  for (const Directory& d : book) {
    const bool locked = !d.password.empty();
    out.push_back(
        {d.name, d.field1, d.field2, "", true, locked ? std::vector<Entry>() : d.entries});
  }
  return out;
}

// The fixture of the exact-bytes cases: two directories named Work, the
// second with a name in code page 866 (Иван), a protected directory and one
// whose entry collection is absent.
Book FixtureBook() {
  return {
      {"Work",
       "floor 2",
       "",
       "",
       true,
       {{"123", "Bob", "a,b", ""}, {"555", "", "", ""}, {"", "Bob", "", "x;y"}}},
      {"Secret", "", "", "pw", true, {{"007", "Spy", "", ""}}},
      {"Empty", "", "", "", false, {}},
      {"Work", "", "", "", true, {{"+7 495 123-45-67", Hex("88 A2 A0 AD"), "", ""}}},
  };
}

const std::string kIvanUtf8 = Hex("D0 98 D0 B2 D0 B0 D0 BD");

std::string Card(std::string_view version, const std::vector<std::string>& lines) {
  std::string card = "BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\n";
  for (const std::string& line : lines) card += line + "\r\n";
  return card + "END:VCARD\r\n";
}

// The UIDs, as Python's uuid.uuid5 gives them for the namespace
// 4b56a2e0-7f1c-4d38-9a6e-2c1b5f0e8d31 and "Work\0" "1\0" "Bob\0" "1" and so on.
const std::string kUidBob = "UID:urn:uuid:2ff0a045-da73-538c-b81d-1953fd587276";
const std::string kUidNameless = "UID:urn:uuid:a88a4585-4d74-5e3f-b547-3d6462c30d95";
const std::string kUidSecondBob = "UID:urn:uuid:1b110e07-80b7-5bc8-834f-38b414524b13";
const std::string kUidIvan = "UID:urn:uuid:c656b027-f78e-5b27-8cd1-a828e518ed13";

std::string FixtureVcard(std::string_view version) {
  const bool v4 = version == "4.0";
  const std::string tel = v4 ? "TEL;VALUE=text:" : "TEL:";
  std::vector<std::string> nameless = {"FN:555"};
  if (!v4) nameless.push_back("N:;;;;");
  for (const std::string& line :
       {tel + "555", std::string("CATEGORIES:Work"), kUidNameless,
        std::string("X-KV-DIR-FIELD1:floor 2"), std::string("X-KV-EMPTY-NAME:TRUE"),
        std::string("X-KV-PLACE:1;2;Work")}) {
    nameless.push_back(line);
  }
  return Card(version,
              {"FN:Bob", "N:Bob;;;;", tel + "123", "NOTE:a\\,b", "CATEGORIES:Work", kUidBob,
               "X-KV-FIELD1:a\\,b", "X-KV-DIR-FIELD1:floor 2", "X-KV-PLACE:1;1;Work"}) +
         Card(version, nameless) +
         Card(version, {"FN:Bob", "N:Bob;;;;", "NOTE:x\\;y", "CATEGORIES:Work", kUidSecondBob,
                        "X-KV-FIELD2:x\\;y", "X-KV-DIR-FIELD1:floor 2", "X-KV-PLACE:1;3;Work"}) +
         Card(version, {"FN:" + kIvanUtf8, "N:" + kIvanUtf8 + ";;;;", tel + "+7 495 123-45-67",
                        "CATEGORIES:Work", kUidIvan, "X-KV-DIR-PLACE:2", "X-KV-PLACE:4;1;Work"});
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(BookvertExportCli, EachFormatsExactBytes) {
  const std::string kLeftOut = "; left out: 1 entry in 1 password-protected directory";
  struct Case {
    std::string format, output, bytes, summary;
  } cases[] = {
      {"vcard", "kv.vcf", FixtureVcard("3.0"),
       "4 cards written" + kLeftOut + ", 1 directory without entries"},
      {"vcard4", "kv.v4.vcf", FixtureVcard("4.0"),
       "4 cards written" + kLeftOut + ", 1 directory without entries"},
      {"csv", "kv.csv",
       kBom +
           DosLines({"Kind,Directory,Name,T,Field 1,Field 2", "D,Work,,,floor 2,",
                     "N,Work,Bob,123,\"a,b\",", "N,Work,,555,,", "N,Work,Bob,,,x;y", "D,Secret,,,,",
                     "D,Empty,,,,", "D,Work,,,,", "N,Work," + kIvanUtf8 + ",+7 495 123-45-67,,"}),
       "8 rows written" + kLeftOut},
      {"csv-google", "kv.google.csv",
       DosLines({"Name,Notes,Group Membership,Phone 1 - Type,Phone 1 - Value",
                 "Bob,\"a,b\",Work ::: * myContacts,Other,123", ",,Work ::: * myContacts,Other,555",
                 "Bob,x;y,Work ::: * myContacts,,",
                 kIvanUtf8 + ",,Work ::: * myContacts,Other,+7 495 123-45-67"}),
       "4 rows written" + kLeftOut + ", 1 directory without entries"},
      {"csv-outlook", "kv.outlook.csv",
       kBom + DosLines({"First Name,Primary Phone,Notes,Categories", "Bob,123,\"a,b\",Work",
                        ",555,,Work", "Bob,,x;y,Work", kIvanUtf8 + ",+7 495 123-45-67,,Work"}),
       "4 rows written" + kLeftOut + ", 1 directory without entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    WriteFile(dir / "kv.phn", Write(FixtureBook()));
    RunResult run = Bookvert(dir, {"--export=" + c.format, "kv.phn"});
    EXPECT_EQ(run.out, kBanner + "Exporting kv.phn to " + c.output +
                           " \r\nEnd of export: " + c.summary + "\r\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir / c.output), c.bytes);
  }
}

// OUT defaults to the phone book's name with an extension that names the
// layout, beside it; an import's listing to the input's name with .lst.
// Format names are taken in any letter case.
TEST(BookvertExportCli, DefaultOutputNames) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "d.x").c_str(), 0755), 0);
  const std::string book = Write({{"W", "", "", "", true, {{"1", "A", "", ""}}}});
  for (const char* name : {"book", "d.x/kv", "d.x/kv.phn", ".phn"}) WriteFile(dir / name, book);
  struct Case {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"--export=vcard", "book"}, "book.vcf"},
      {{"--export=csv", "d.x/kv"}, "d.x/kv.csv"},
      {{"d.x/kv.phn", "--export=vcard4"}, "d.x/kv.v4.vcf"},
      {{"--export=csv-google", ".phn"}, ".phn.google.csv"},
      {{"--export=CSV-Outlook", "book"}, "book.outlook.csv"},
      {{"--export=vCard", "d.x/kv.phn"}, "d.x/kv.vcf"},
      {{"--export=csv-outlook", "book", "given.txt"}, "given.txt"},
      {{"--import=VCARD", "d.x/kv.vcf"}, "d.x/kv.lst"},
      {{"--import=Csv", "book.outlook.csv"}, "book.outlook.lst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    RunResult run = Bookvert(dir, c.args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(" to " + c.output + " \r\n"), std::string::npos) << run.out;
    EXPECT_TRUE(Exists(dir / c.output));
  }
}

// The listing an import writes, in the code page or in --charset (which
// its header names, so that -R needs no --charset), and what was left out.
TEST(BookvertImportCli, ListingAndWarnings) {
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + kIvanUtf8 +
      "\r\nTEL;TYPE=cell:1\r\nTEL:2\r\nEMAIL:a@b.c\r\nNOTE:x\\ny\\nz\r\nEND:VCARD\r\n";
  const auto listing = [](std::string_view charset_line, std::string_view name) {
    std::string text = "; *** Korvane Phonebook ***\r\n; imported by Bookvert v1.1 \r\n";
    if (!charset_line.empty()) text += std::string(charset_line) + "\r\n";
    return text + DosLines({"", std::string(kSeparator), "D: Imported", std::string(kSeparator), "",
                            "N: " + std::string(name), "T: 1", "1: x", "2: y z", "", "",
                            "; [End of imported contacts]"});
  };
  const std::string warnings =
      "bookvert: warning: c.vcf: 2 values that a phone book cannot hold left out (further "
      "numbers, e-mail, addresses, photos, further groups and the like)\n"
      "bookvert: warning: c.vcf: 1 line break in notes written as spaces (a listing line holds "
      "none)\n";
  TempDir dir;
  WriteFile(dir / "c.vcf", cards);
  RunResult run = Bookvert(dir, {"--import=vcard", "c.vcf"});
  EXPECT_EQ(run.out,
            kBanner + "Importing c.vcf to c.lst \r\nEnd of import: 1 entry in 1 directory\r\n");
  EXPECT_EQ(run.err, warnings);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "c.lst"), listing("", Hex("88 A2 A0 AD")));

  run = Bookvert(dir, {"--charset=UTF-8", "--import=vcard", "c.vcf", "utf8.lst"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "utf8.lst"), listing("; charset: UTF-8", kIvanUtf8));
  ASSERT_EQ(Bookvert(dir, {"-R", "utf8.lst", "a.phn"}).status, 0);
  ASSERT_EQ(Bookvert(dir, {"-R", "c.lst", "b.phn"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "a.phn"), ReadFile(dir / "b.phn"));
}

// Every card the import cannot take is named on standard error with the
// file and its line, the first also on standard output; nothing is
// written. --check --import lists the same and writes nothing at all.
TEST(BookvertImportCli, EveryProblemNamedAndNothingWritten) {
  const std::string cards =
      "BEGIN:VCARD\r\nFN:a \xF0\x9F\x98\x80\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nFN:b\r\nNOTE:" +
      std::string(260, 'x') +
      "\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nFN:No\xC3\xABl\r\nEND:VCARD\r\n";
  const std::string errors =
      "bookvert: c.vcf:2: error: FN: character U+1F600 (bytes F0 9F 98 80) is not in code page "
      "866\n"
      "bookvert: c.vcf:6: error: NOTE is 260 bytes long in code page 866; a listing holds at "
      "most 251\n"
      "bookvert: c.vcf:9: error: FN: character U+00EB (bytes C3 AB) is not in code page 866\n";
  TempDir dir;
  WriteFile(dir / "c.vcf", cards);
  WriteFile(dir / "c.lst", "old");
  RunResult run = Bookvert(dir, {"--import=vcard", "c.vcf"});
  EXPECT_EQ(run.out, kBanner +
                         "Importing c.vcf to c.lst \r\nError in line 2: FN: character U+1F600 "
                         "(bytes F0 9F 98 80) is not in code page 866\r\n");
  EXPECT_EQ(run.err, errors);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(ReadFile(dir / "c.lst"), "old");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"c.lst", "c.vcf"}));

  run = Bookvert(dir, {"--check", "--import=vcard", "c.vcf"});
  EXPECT_EQ(run.out, kBanner + "Checking c.vcf \r\nc.vcf: 3 errors, 0 warnings\r\n");
  EXPECT_EQ(run.err, errors);
  EXPECT_EQ(run.status, 3);

  // With look-alikes: the last card comes in, each replacement said.
  run = Bookvert(dir, {"--check", "--import=vcard", "--replace-unmappable", "c.vcf"});
  EXPECT_EQ(run.out, kBanner + "Checking c.vcf \r\nc.vcf: 1 error, 2 warnings\r\n");
  EXPECT_EQ(run.err,
            "bookvert: c.vcf:2: warning: FN: character U+1F600 (bytes F0 9F 98 80) is not in "
            "code page 866; written as '?'\n"
            "bookvert: c.vcf:6: error: NOTE is 260 bytes long in code page 866; a listing holds "
            "at most 251\n"
            "bookvert: c.vcf:9: warning: FN: character U+00EB (bytes C3 AB) is not in code page "
            "866; written as 'e'\n");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"c.lst", "c.vcf"}));

  WriteFile(dir / "c.vcf", "BEGIN:VCARD\r\nFN:No\xC3\xABl\r\nEND:VCARD\r\n");
  run = Bookvert(dir, {"--check", "--import=vcard", "c.vcf"});
  EXPECT_EQ(run.out, kBanner + "Checking c.vcf \r\nc.vcf: 1 error, 0 warnings\r\n");
  EXPECT_EQ(run.status, 3);
  run = Bookvert(dir, {"--import=vcard", "--replace-unmappable", "c.vcf"});
  EXPECT_EQ(run.out,
            kBanner + "Importing c.vcf to c.lst \r\nEnd of import: 1 entry in 1 directory\r\n");
  EXPECT_EQ(run.err,
            "bookvert: c.vcf:2: warning: FN: character U+00EB (bytes C3 AB) is not in code page "
            "866; written as 'e'\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(ReadFile(dir / "c.lst").find("\r\nN: Noel\r\n"), std::string::npos);
  run = Bookvert(dir, {"--check", "--import=vcard", "--replace-unmappable", "c.vcf"});
  EXPECT_EQ(run.out, kBanner + "Checking c.vcf \r\nc.vcf: 0 errors, 1 warning\r\n");
  EXPECT_EQ(run.status, 0);
  WriteFile(dir / "c.vcf", "BEGIN:VCARD\r\nFN:Noel\r\nEND:VCARD\r\n");
  run = Bookvert(dir, {"--check", "--import=vcard", "c.vcf"});
  EXPECT_EQ(run.out, kBanner + "Checking c.vcf \r\nc.vcf: nothing to report\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"c.lst", "c.vcf"}));
}

// Bookvert's own cards edited elsewhere and put in another order (as a
// server keeps them): the edits win, the order comes back, the summary
// says what was taken as changed.
TEST(BookvertImportCli, EditsWinAndOrderComesBack) {
  TempDir dir;
  WriteFile(dir / "kv.phn", Write(FixtureBook()));
  ASSERT_EQ(Bookvert(dir, {"--export=vcard", "kv.phn"}).status, 0);
  std::string cards = ReadFile(dir / "kv.vcf");
  std::vector<std::string> split;
  for (std::size_t at = 0; at < cards.size();) {
    const std::size_t end = cards.find("END:VCARD\r\n", at) + 11;
    split.push_back(cards.substr(at, end - at));
    at = end;
  }
  ASSERT_EQ(split.size(), 4u);
  const auto replace = [](std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace(split[0], "NOTE:a\\,b", "NOTE:a\\,b\\, c");       // Bob's note
  replace(split[1], "FN:555", "FN:Nameless no more");       // a name for the entry without
  replace(split[3], "CATEGORIES:Work", "CATEGORIES:Home");  // the second Work's card moved
  WriteFile(dir / "kv.vcf", split[3] + split[2] + split[1] + split[0]);
  RunResult run = Bookvert(dir, {"--import=vcard", "kv.vcf"});
  EXPECT_EQ(run.out, kBanner +
                         "Importing kv.vcf to kv.lst \r\nEnd of import: 4 entries in 2 "
                         "directories; taken as changed elsewhere: 1 note, 1 name, 1 card in "
                         "another group\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(Bookvert(dir, {"-R", "kv.lst", "back.phn"}).status, 0);
  const Book expected = {
      {"Work",
       "floor 2",
       "",
       "",
       true,
       {{"123", "Bob", "", "a,b, c"}, {"555", "Nameless no more", "", ""}, {"", "Bob", "", "x;y"}}},
      {"Home", "", "", "", true, {{"+7 495 123-45-67", Hex("88 A2 A0 AD"), "", ""}}},
  };
  EXPECT_EQ(ToHex(ReadFile(dir / "back.phn")), ToHex(Write(expected)));
}

// Files as spreadsheets and mail programs save them: ';' and UTF-16, and
// a code page named by --input-charset.
TEST(BookvertImportCli, EverydayFiles) {
  TempDir dir;
  // "Kind;Directory;Name;T;Field 1;Field 2", a D and an N row, in UTF-16LE.
  std::string utf16 = "\xFF\xFE";
  for (char c :
       std::string("Kind;Directory;Name;T;Field 1;Field 2\r\nD;W;;;;\r\nN;W;Bob;1;;\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  WriteFile(dir / "u.csv", utf16);
  WriteFile(dir / "c.csv", "First Name;Notes\r\n" + Hex("C8 E2 E0 ED") + ";x\r\n");
  RunResult run = Bookvert(dir, {"--import=csv", "u.csv"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(dir / "u.lst"),
            DosLines({"; *** Korvane Phonebook ***", "; imported by Bookvert v1.1 ", "",
                      std::string(kSeparator), "D: W", std::string(kSeparator), "", "N: Bob",
                      "T: 1", "", "", "; [End of imported contacts]"}));
  run = Bookvert(dir, {"--import=csv", "c.csv"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "bookvert: c.csv:2: error: Name: bytes C8 E2 E0 ED are not valid UTF-8\n");
  run = Bookvert(dir, {"--import=csv", "--input-charset=CP1251", "c.csv"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(ReadFile(dir / "c.lst").find("\r\nN: " + Hex("88 A2 A0 AD") + "\r\n"),
            std::string::npos);
}

// Export, import, compile: the book comes back, less what each way cannot
// carry.
void RoundTrip(const std::string& phonebook, const std::string& what) {
  const Book book = Read(phonebook);
  for (const char* format : {"vcard", "vcard4", "csv"}) {
    SCOPED_TRACE(what + " through " + format);
    const bool vcard = format[0] == 'v';
    TempDir dir;
    WriteFile(dir / "kv.phn", phonebook);
    const std::string exported = vcard ? "kv.vcf" : "kv.csv";
    RunResult run = Bookvert(dir, {std::string("--export=") + format, "kv.phn", exported});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const Book expected = vcard ? ThroughVcard(book) : ThroughCsv(book);
    run = Bookvert(dir,
                   {std::string("--import=") + (vcard ? "vcard" : "csv"), exported, "kvphn.lst"});
    if (expected.empty() && vcard) {  // no card at all
      EXPECT_EQ(run.status, 3);
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    run = Bookvert(dir, {"-R", "kvphn.lst", "back.phn"});
    if (expected.empty()) {  // a listing needs a directory
      EXPECT_EQ(run.status, 3);
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ToHex(ReadFile(dir / "back.phn")), ToHex(Write(expected)));
  }
}

TEST(BookvertContactsRoundTrip, Sample) {
  RoundTrip(ReadFile(KV_SOURCE_DIR "/examples/kv.phn"), "the sample");
}

TEST(BookvertContactsRoundTrip, Fixture) { RoundTrip(Write(FixtureBook()), "the fixture"); }

// Texts of code page 866 that a listing holds whole: letters, the
// characters vCard and CSV escape or quote, leading and trailing spaces,
// values up to 251 bytes (502 in UTF-8, folded many times), names that
// repeat, empty names and fields.
class BookGenerator {
 public:
  explicit BookGenerator(unsigned seed) : random_(seed) {}

  Book Next() {
    Book book;
    const int directories = Uniform(1, 5);
    for (int d = 0; d < directories; ++d) {
      Directory& directory = book.emplace_back();
      directory.name = Uniform(0, 3) == 0 ? "Work" : Text(20);
      directory.field1 = Uniform(0, 1) ? Text(251) : "";
      directory.field2 = Uniform(0, 2) == 0 ? Text(60) : "";
      directory.password = Uniform(0, 5) == 0 ? "pw" : "";
      directory.present = Uniform(0, 7) != 0;
      const int entries = directory.present && Uniform(0, 4) != 0 ? Uniform(1, 6) : 0;
      for (int e = 0; e < entries; ++e) {
        directory.entries.push_back(
            {Uniform(0, 3) ? "+7 " + Text(20) : "", Uniform(0, 3) == 0 ? "Bob" : Text(40),
             Uniform(0, 1) ? Text(251) : "", Uniform(0, 1) ? Text(120) : ""});
      }
    }
    return book;
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string Text(int longest) {
    static const std::string kSpecial = " ,;\\\"=+-@:.'\t";
    std::string text(static_cast<std::size_t>(Uniform(0, longest)), ' ');
    for (char& c : text) {
      switch (Uniform(0, 3)) {
        case 0:
          c = kSpecial[static_cast<std::size_t>(Uniform(0, static_cast<int>(kSpecial.size()) - 1))];
          break;
        case 1:
          c = static_cast<char>(Uniform('0', 'z'));
          break;
        default:  // the letters of code page 866 and its box-drawing characters
          c = static_cast<char>(Uniform(0x80, 0xF1));
      }
    }
    if (text == "..") text = "...";
    return text;
  }

  std::mt19937 random_;
};

TEST(BookvertContactsRoundTrip, GeneratedBooks) {
  BookGenerator generator(20261217);
  for (int round = 0; round < 6; ++round) {
    RoundTrip(Write(generator.Next()), "generated book " + std::to_string(round));
  }
}

}  // namespace
}  // namespace kv::test
