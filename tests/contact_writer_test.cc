// The vCard and CSV writers: folding, escaping, quoting, and whole cards.
#include <gtest/gtest.h>

#include <string>

#include "contacts/contact_export.h"
#include "contacts/csv_writer.h"
#include "contacts/vcard_writer.h"
#include "tests/phonebook_fixtures.h"

namespace kv::phonebook {
namespace {

using test::DosLines;

// The lines of folded text, CR LF removed; checks every line end is CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool StartsUtf8Character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Every length around the fold, in ASCII, in two-byte letters and in
// four-byte characters at every offset: no line over 75 octets, none
// beginning inside a character, and unfolding gives the line back.
TEST(VcardFolding, NeverOverSeventyFiveOctetsNorInsideACharacter) {
  const std::string pieces[] = {"a", "\xD0\x96", "\xE2\x80\x94", "\xF0\x9F\x98\x80"};
  for (const std::string& piece : pieces) {
    for (std::size_t prefix = 0; prefix < 4; ++prefix) {
      for (std::size_t count = 0; count < 160; ++count) {
        std::string line = "NOTE:" + std::string(prefix, 'x');
        for (std::size_t i = 0; i < count; ++i) line += piece;
        std::string folded;
        AppendFolded(line, folded);
        std::string unfolded;
        const std::vector<std::string> lines = Lines(folded);
        for (std::size_t i = 0; i < lines.size(); ++i) {
          ASSERT_LE(lines[i].size(), kVcardLineOctets) << line;
          if (i == 0) {
            unfolded = lines[i];
            continue;
          }
          ASSERT_EQ(lines[i][0], ' ');
          ASSERT_GT(lines[i].size(), 1u);
          ASSERT_TRUE(StartsUtf8Character(lines[i][1])) << line;
          // A line is cut only where the next character would not fit.
          ASSERT_GT(lines[i - 1].size(), kVcardLineOctets - 4);
          unfolded += lines[i].substr(1);
        }
        ASSERT_EQ(unfolded, line);
      }
    }
  }
}

TEST(VcardFolding, ExactBytes) {
  std::string folded;
  AppendFolded(std::string(75, 'a'), folded);
  EXPECT_EQ(folded, std::string(75, 'a') + "\r\n");
  folded.clear();
  AppendFolded(std::string(76, 'a'), folded);
  EXPECT_EQ(folded, std::string(75, 'a') + "\r\n a\r\n");
  folded.clear();
  // 74 ASCII bytes and a letter of two: the letter goes to the next line.
  AppendFolded(std::string(74, 'a') + "\xD0\x96" + std::string(74, 'b'), folded);
  EXPECT_EQ(folded, std::string(74, 'a') + "\r\n \xD0\x96" + std::string(72, 'b') + "\r\n bb\r\n");
}

TEST(VcardEscape, BackslashCommaSemicolonAndLineBreaks) {
  EXPECT_EQ(VcardEscape("a\\b,c;d"), "a\\\\b\\,c\\;d");
  EXPECT_EQ(VcardEscape("1\r\n2\n3\r4"), "1\\n2\\n3\\n4");
  EXPECT_EQ(VcardEscape(":\"'"), ":\"'");
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvField("+7 495 123-45-67"), "+7 495 123-45-67");
  EXPECT_EQ(CsvField("=1+2"), "=1+2");  // values are written unchanged
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(CsvField("cr\r"), "\"cr\r\"");
  EXPECT_EQ(CsvField(""), "");
}

const ContactDirectory kWork = {"Work", "floor 2", "", 1, 3};

TEST(VcardWriter, ThreeAndFour) {
  const ContactEntry bob = {"Bob, Jr.", "123", "desk 4", "", 1, 7};
  std::string three, four;
  AppendVcard(kWork, bob, "UID", VcardVersion::k30, three);
  AppendVcard(kWork, bob, "UID", VcardVersion::k40, four);
  EXPECT_EQ(three,
            DosLines({"BEGIN:VCARD", "VERSION:3.0", "FN:Bob\\, Jr.", "N:Bob\\, Jr.;;;;", "TEL:123",
                      "NOTE:desk 4", "CATEGORIES:Work", "UID:urn:uuid:UID", "X-KV-FIELD1:desk 4",
                      "X-KV-DIR-FIELD1:floor 2", "X-KV-PLACE:3;7;Work", "END:VCARD"}));
  EXPECT_EQ(four, DosLines({"BEGIN:VCARD", "VERSION:4.0", "FN:Bob\\, Jr.", "N:Bob\\, Jr.;;;;",
                            "TEL;VALUE=text:123", "NOTE:desk 4", "CATEGORIES:Work",
                            "UID:urn:uuid:UID", "X-KV-FIELD1:desk 4", "X-KV-DIR-FIELD1:floor 2",
                            "X-KV-PLACE:3;7;Work", "END:VCARD"}));
}

TEST(VcardWriter, EmptyNameAndSecondDirectoryOfItsName) {
  const ContactDirectory second_work = {"Wo;rk,", "", "", 2, 4};
  const ContactEntry nameless_with_t = {"", "555", "", "", 1, 1};
  const ContactEntry nothing = {"", "", "a", "b", 2, 2};
  std::string three, four;
  AppendVcard(second_work, nameless_with_t, "U", VcardVersion::k30, three);
  AppendVcard(second_work, nothing, "U", VcardVersion::k40, four);
  EXPECT_EQ(three, DosLines({"BEGIN:VCARD", "VERSION:3.0", "FN:555", "N:;;;;", "TEL:555",
                             "CATEGORIES:Wo\\;rk\\,", "UID:urn:uuid:U", "X-KV-DIR-PLACE:2",
                             "X-KV-EMPTY-NAME:TRUE", "X-KV-PLACE:4;1;Wo\\;rk\\,", "END:VCARD"}));
  EXPECT_EQ(four,
            DosLines({"BEGIN:VCARD", "VERSION:4.0", "FN:?", "NOTE:a\\nb", "CATEGORIES:Wo\\;rk\\,",
                      "UID:urn:uuid:U", "X-KV-FIELD1:a", "X-KV-FIELD2:b", "X-KV-DIR-PLACE:2",
                      "X-KV-EMPTY-NAME:TRUE", "X-KV-PLACE:4;2;Wo\\;rk\\,", "END:VCARD"}));
}

TEST(CsvWriter, Layouts) {
  const ContactEntry bob = {"Bob", "+1 555", "a,b", "c", 1};
  std::string native, google, outlook;
  AppendCsvHeader(CsvLayout::kNative, native);
  AppendCsvDirectory(kWork, native);
  AppendCsvEntry(CsvLayout::kNative, kWork, bob, native);
  AppendCsvHeader(CsvLayout::kGoogle, google);
  AppendCsvEntry(CsvLayout::kGoogle, kWork, bob, google);
  AppendCsvEntry(CsvLayout::kGoogle, kWork, {"Ann", "", "", "", 1}, google);
  AppendCsvHeader(CsvLayout::kOutlook, outlook);
  AppendCsvEntry(CsvLayout::kOutlook, kWork, bob, outlook);
  EXPECT_EQ(native, DosLines({"Kind,Directory,Name,T,Field 1,Field 2", "D,Work,,,floor 2,",
                              "N,Work,Bob,+1 555,\"a,b\",c"}));
  EXPECT_EQ(google, DosLines({"Name,Notes,Group Membership,Phone 1 - Type,Phone 1 - Value",
                              "Bob,\"a,b\nc\",Work ::: * myContacts,Other,+1 555",
                              "Ann,,Work ::: * myContacts,,"}));
  EXPECT_EQ(outlook,
            DosLines({"First Name,Primary Phone,Notes,Categories", "Bob,+1 555,\"a,b\nc\",Work"}));
}

TEST(ContactUid, NamesAndPlacesMakeIt) {
  const ContactEntry bob = {"Bob", "1", "", "", 1};
  const std::string uid = ContactUid(kWork, bob);
  // Other fields do not count; another place, name or directory does.
  EXPECT_EQ(ContactUid({"Work", "x", "y", 1}, {"Bob", "2", "z", "w", 1}), uid);
  EXPECT_NE(ContactUid(kWork, {"Bob", "1", "", "", 2}), uid);
  EXPECT_NE(ContactUid({"Work", "", "", 2}, bob), uid);
  EXPECT_NE(ContactUid({"Home", "", "", 1}, bob), uid);
  // The zero bytes between the parts keep "ab" + "c" apart from "a" + "bc".
  EXPECT_NE(ContactUid({"ab", "", "", 1}, {"c", "", "", "", 1}),
            ContactUid({"a", "", "", 1}, {"bc", "", "", "", 1}));
  EXPECT_EQ(uid.size(), 36u);
  EXPECT_EQ(uid[14], '5');  // version 5
}

}  // namespace
}  // namespace kv::phonebook
