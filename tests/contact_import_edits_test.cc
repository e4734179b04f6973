// Importing contacts that have been elsewhere: bookvert's own cards edited
// in another program or reordered by a server, the files spreadsheets and
// mail programs save (other separators, UTF-16, other character sets), and
// every problem of a file named at once. Each case with the exact listing
// (shown in UTF-8; written in code page 866) and the exact notes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/charset/charset_stream.h"
#include "contacts/contact_import.h"
#include "contacts/csv_reader.h"
#include "tests/contact_import_support.h"
#include "tests/phonebook_fixtures.h"

namespace kv::phonebook {
namespace {

using test::kSeparator;

using test_import::Import;
using test_import::Imported;
using test_import::Listing;

std::string Cards(std::initializer_list<std::initializer_list<std::string_view>> cards) {
  std::string text;
  for (const auto& card : cards) {
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    for (std::string_view line : card) text.append(line).append("\r\n");
    text += "END:VCARD\r\n";
  }
  return text;
}

// A note, a name and a group changed in another program win over the
// X-KV- properties they stand beside; what is still as exported comes back
// exactly. A directory's fields come from its own cards.
TEST(ContactImportEdits, WhatAnotherProgramChangedWins) {
  const std::string input = Cards({
      // line 1: the note edited
      {"FN:Bob", "N:Bob;;;;", "TEL:1", "NOTE:edited", "CATEGORIES:Work", "X-KV-FIELD1:a",
       "X-KV-FIELD2:b", "X-KV-DIR-FIELD1:floor 2", "X-KV-PLACE:1;1;Work"},
      // line 13: a name given to an entry that had none
      {"FN:Robert", "N:Robert;;;;", "TEL:555", "CATEGORIES:Work", "X-KV-DIR-FIELD1:floor 2",
       "X-KV-EMPTY-NAME:TRUE", "X-KV-PLACE:1;2;Work"},
      // line 23: moved from the second Work to Home
      {"FN:Carl", "TEL:3", "CATEGORIES:Home", "X-KV-DIR-FIELD1:far", "X-KV-DIR-PLACE:2",
       "X-KV-PLACE:2;1;Work"},
      // line 32: still without a name; its note still the fields' join
      {"FN:555", "TEL:555", "NOTE:x\\ny", "CATEGORIES:Work", "X-KV-FIELD1:x", "X-KV-FIELD2:y",
       "X-KV-DIR-FIELD1:floor 2", "X-KV-EMPTY-NAME:TRUE", "X-KV-PLACE:1;3;Work"},
      // line 44: FALSE keeps the name; other directory fields than line 1's
      {"FN:Dan", "CATEGORIES:Work", "X-KV-EMPTY-NAME:FALSE", "X-KV-DIR-FIELD1:floor 3",
       "X-KV-PLACE:1;4;Work"},
      // line 52: a note of two lines written over one field
      {"FN:Eve", "NOTE:new\\nlines\\nhere", "CATEGORIES:Home", "X-KV-FIELD2:old",
       "X-KV-PLACE:3;1;Home"},
  });
  const Imported imported = Import(input, ImportFormat::kVcard);
  ASSERT_FALSE(imported.result.error) << imported.result.error->text;
  EXPECT_EQ(
      imported.listing,
      Listing({kSeparator,      "D: Work", "1: floor 2", kSeparator, "",       "N: Bob", "T: 1",
               "2: edited",     "",        "N: Robert",  "T: 555",   "",       "N: ",    "T: 555",
               "1: x",          "2: y",    "",           "N: Dan",   "T: ",    "",       "",
               kSeparator,      "D: Home", kSeparator,   "",         "N: Eve", "T: ",    "1: new",
               "2: lines here", "",        "N: Carl",    "T: 3",     "",       ""}));
  EXPECT_EQ(imported.notes,
            (std::vector<std::string>{
                "44: warning: this card gives its directory 'Work' other fields than the card "
                "in line 1 (X-KV-DIR-FIELD1, X-KV-DIR-FIELD2); the first card's are kept"}));
  EXPECT_EQ(imported.result.edited_notes, 2u);
  EXPECT_EQ(imported.result.edited_names, 1u);
  EXPECT_EQ(imported.result.moved, 1u);
}

// Cards come back in the order their X-KV-PLACE gives, whatever order a
// server keeps; cards without one follow in file order. Two directories of
// one name stay apart; one with an empty name keeps it when a client drops
// the empty CATEGORIES.
TEST(ContactImportEdits, OrderComesBack) {
  const std::string input = Cards({
      {"FN:b1", "CATEGORIES:B", "X-KV-PLACE:3;1;B"},
      {"FN:foreign", "CATEGORIES:A"},
      {"FN:a2", "CATEGORIES:A", "X-KV-PLACE:1;2;A"},
      {"FN:second A", "CATEGORIES:A", "X-KV-DIR-PLACE:2", "X-KV-PLACE:2;1;A"},
      {"FN:unnamed directory", "X-KV-PLACE:5;1;"},
      {"FN:a1", "CATEGORIES:A", "X-KV-PLACE:1\\;1\\;A"},  // as some programs write it again
      {"FN:c1", "CATEGORIES:C\\,\\;", "X-KV-PLACE:4;1;C\\,\\;"},
  });
  const Imported imported = Import(input, ImportFormat::kVcard);
  ASSERT_FALSE(imported.result.error) << imported.result.error->text;
  EXPECT_EQ(imported.listing, Listing({kSeparator,
                                       "D: A",
                                       kSeparator,
                                       "",
                                       "N: a1",
                                       "T: ",
                                       "",
                                       "N: a2",
                                       "T: ",
                                       "",
                                       "N: foreign",
                                       "T: ",
                                       "",
                                       "",
                                       kSeparator,
                                       "D: A",
                                       kSeparator,
                                       "",
                                       "N: second A",
                                       "T: ",
                                       "",
                                       "",
                                       kSeparator,
                                       "D: B",
                                       kSeparator,
                                       "",
                                       "N: b1",
                                       "T: ",
                                       "",
                                       "",
                                       kSeparator,
                                       "D: C,;",
                                       kSeparator,
                                       "",
                                       "N: c1",
                                       "T: ",
                                       "",
                                       "",
                                       kSeparator,
                                       "D: ",
                                       kSeparator,
                                       "",
                                       "N: unnamed directory",
                                       "T: ",
                                       "",
                                       ""}));
  EXPECT_TRUE(imported.notes.empty());
}

// What the readers of an earlier version got wrong, each now as the file
// says: "tel:" that is the T field's own text, native rows filed by their
// own Directory column.
TEST(ContactImportEdits, TelTextAndNativeDirectories) {
  const Imported cards =
      Import(Cards({{"FN:a", "TEL:tel:123", "CATEGORIES:W", "X-KV-PLACE:1;1;W"},
                    {"FN:b", "TEL;VALUE=text:tel:5", "CATEGORIES:W", "X-KV-PLACE:1;2;W"},
                    {"FN:c", "TEL;VALUE=uri:tel:+1", "CATEGORIES:W", "X-KV-PLACE:1;3;W"},
                    {"FN:d", "TEL:tel:+2"}}),
             ImportFormat::kVcard);
  EXPECT_EQ(cards.listing,
            Listing({kSeparator, "D: W",        kSeparator, "",     "N: a",  "T: tel:123", "",
                     "N: b",     "T: tel:5",    "",         "N: c", "T: +1", "",           "",
                     kSeparator, "D: Imported", kSeparator, "",     "N: d",  "T: +2",      "",
                     ""}));
  const Imported rows = Import(
      "Kind,Directory,Name,T,Field 1,Field 2\r\n"
      "N,Later,early,1,,\r\n"  // before its D row, which then names its directory
      "D,Work,,,w,\r\n"
      "N,Work,Bob,2,,\r\n"
      "D,Home,,,,\r\n"
      "N,Work,Carl,3,,\r\n"
      "N,Home,Alice,4,,\r\n"
      "D,Later,,,f,\r\n"
      "N,Nowhere,Zed,5,,\r\n",
      ImportFormat::kCsv);
  EXPECT_EQ(
      rows.listing,
      Listing({kSeparator, "D: Later", "1: f",       kSeparator, "",         "N: early", "T: 1",
               "",         "",         kSeparator,   "D: Work",  "1: w",     kSeparator, "",
               "N: Bob",   "T: 2",     "",           "N: Carl",  "T: 3",     "",         "",
               kSeparator, "D: Home",  kSeparator,   "",         "N: Alice", "T: 4",     "",
               "",         kSeparator, "D: Nowhere", kSeparator, "",         "N: Zed",   "T: 5",
               "",         ""}));
  EXPECT_TRUE(rows.notes.empty());
}

// bookvert's own Google and Outlook files come back however long the two
// fields they join into one note.
TEST(ContactImportEdits, JoinedNotesSplitAgain) {
  const std::string field1(200, 'a');
  const std::string field2(251, 'b');
  std::string google = "Name,Notes,Group Membership,Phone 1 - Type,Phone 1 - Value\r\nBob,\"";
  std::string outlook =
      "\xEF\xBB\xBF"
      "First Name,Primary Phone,Notes,Categories\r\nBob,1,\"";
  for (std::string* text : {&google, &outlook}) {
    text->append(field1).append("\n").append(field2);
  }
  google += "\",Work ::: * myContacts,Other,1\r\n";
  outlook += "\",Work\r\n";
  for (const std::string& input : {google, outlook}) {
    const Imported imported = Import(input, ImportFormat::kCsv);
    ASSERT_FALSE(imported.result.error) << imported.result.error->text;
    EXPECT_EQ(imported.listing, Listing({kSeparator, "D: Work", kSeparator, "", "N: Bob", "T: 1",
                                         "1: " + field1, "2: " + field2, "", ""}));
  }
}

// Separators by the header line; UTF-16 by its byte-order mark; other sets
// by name.
TEST(ContactImportEdits, EverydayFiles) {
  const std::string expected =
      Listing({kSeparator, "D: Дом", kSeparator, "", "N: Иван, мл.", "T: 1", "2: a;b", "", ""});
  struct Case {
    const char* what;
    ImportFormat format;
    std::string input;
    std::string input_charset;
  } cases[] = {
      {"semicolons", ImportFormat::kCsv,
       "Kind;Directory;Name;T;Field 1;Field 2\r\nD;Дом;;;;\r\nN;Дом;Иван, мл.;1;;\"a;b\"\r\n", ""},
      {"tabs, a quoted header", ImportFormat::kCsv,
       "\"First Name\"\tPrimary Phone\tNotes\tCategories\r\nИван, мл.\t1\ta;b\tДом\r\n", ""},
      {"code page 1251 by name", ImportFormat::kCsv,
       "First Name;Primary Phone;Notes;Categories\r\n" + test::Hex("C8 E2 E0 ED") + ", " +
           test::Hex("EC EB") + ".;1;\"a;b\";" + test::Hex("C4 EE EC") + "\r\n",
       "CP1251"},
      {"vCard in 1251 without CHARSET=, one value with its own", ImportFormat::kVcard,
       "BEGIN:VCARD\r\nFN:" + test::Hex("C8 E2 E0 ED") + "\\, " + test::Hex("EC EB") +
           ".\r\nTEL:1\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a=3Bb\r\nCATEGORIES:" +
           test::Hex("C4 EE EC") + "\r\nEND:VCARD\r\n",
       "windows-1251"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Imported imported = Import(c.input, c.format, false, c.input_charset);
    ASSERT_FALSE(imported.result.error) << imported.result.error->text;
    EXPECT_EQ(imported.listing, expected);
  }
  // UTF-16, little- and big-endian, a character beyond 16 bits among them.
  const std::u16string card =
      u"BEGIN:VCARD\r\nFN:\u0418\u0432\u0430\u043d\r\nNOTE:\U0001F600\r\nEND:VCARD\r\n";
  for (bool big : {false, true}) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : card) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      bytes += big ? std::string{high, low} : std::string{low, high};
    }
    const Imported imported = Import(bytes, ImportFormat::kVcard, true);
    EXPECT_EQ(imported.listing, Listing({kSeparator, "D: Imported", kSeparator, "", "N: Иван",
                                         "T: ", "2: ?", "", ""}));
    EXPECT_EQ(imported.notes, (std::vector<std::string>{
                                  "3: warning: NOTE: character U+1F600 (bytes F0 9F 98 80) is "
                                  "not in code page 866; written as '?'"}));
  }
  EXPECT_EQ(Import(std::string("\xFF\xFE"
                               "B\0E\0\0\xDC",
                               8),
                   ImportFormat::kVcard)
                .notes,
            (std::vector<std::string>{"1: error: bytes 00 DC are not valid UTF-16"}));
#ifndef _WIN32  // iconv's CP1251 has no 0x98; what Windows makes of it is its own
  EXPECT_EQ(Import("Name,Notes\r\n\xC8\x98,\r\n", ImportFormat::kCsv, false, "CP1251").notes,
            (std::vector<std::string>{"2: error: bytes 98 are not valid CP1251"}));
#endif
}

const std::string kBadPlace =
    "13: error: X-KV-PLACE must be two numbers from 1 and a name (DIRECTORY;ENTRY;NAME), not "
    "'1;x;W'";

// Every card or row that cannot be taken is named, with its line; the
// input's control characters never reach the message.
TEST(ContactImportEdits, EveryProblemAtOnce) {
  const std::string long_note(260, 'x');
  const Imported cards = Import(
      "BEGIN:VCARD\r\nFN:a \xF0\x9F\x98\x80\r\nEND:VCARD\r\n"  // 1
      "BEGIN:VCARD\r\nFN:b\r\nNOTE:" +
          long_note +
          "\r\nEND:VCARD\r\n"                                               // 4
          "FN\x1B[31m:c\r\n"                                                // 8
          "\x1B]2\x07:d\r\n"                                                // 9
          "BEGIN:VCARD\r\nFN;CHARSET=\x1B[2J:e\r\nX-KV-DIR-PLACE:\x1B\r\n"  // 10
          "X-KV-PLACE:1;x;W\r\nEND:VCARD\r\n"                               // 13
          "BEGIN:VCARD\r\nFN:ok\r\nEND:VCARD\r\n"                           // 15
          "BEGIN:VCARD\r\nFN:\xC3\xAB\r\n",                                 // 18
      ImportFormat::kVcard);
  ASSERT_TRUE(cards.result.error);
  EXPECT_EQ(cards.result.error->line, 2u);
  EXPECT_EQ(cards.notes,
            (std::vector<std::string>{
                "2: error: FN: character U+1F600 (bytes F0 9F 98 80) is not in code page 866",
                "6: error: NOTE is 260 bytes long in code page 866; a listing holds at most 251",
                "8: error: FN?[31M outside BEGIN:VCARD and END:VCARD",
                "9: error: ?]2? outside BEGIN:VCARD and END:VCARD",
                "11: error: unknown character set CHARSET=?[2J",
                "12: error: X-KV-DIR-PLACE must be a number from 1, not '?'", kBadPlace,
                "18: error: the card begun here has no END:VCARD"}));
  const Imported rows = Import(
      "Kind,Directory,Name,T,Field 1,Field 2\r\nD,W,,,,\r\n\x1B[5m,W,,,,\r\nN,W,\"a\"b,,,\r\n"
      "N,W,x,,,,\r\nN,W,\xE2\x80\x94,,,\r\n",
      ImportFormat::kCsv);
  EXPECT_EQ(rows.notes,
            (std::vector<std::string>{
                "3: error: the Kind of a row must be D or N, not '?[5m'",
                "4: error: text after the closing quote of a field",
                "5: error: a row of 7 fields; the header has 6",
                "6: error: Name: character U+2014 (bytes E2 80 94) is not in code page 866"}));
}

// The first ImportNotes::kKept problems are kept to be named, the others
// counted.
TEST(ContactImportEdits, ProblemsKeptAndCounted) {
  std::string lines;
  for (int i = 0; i < 1005; ++i) lines += "x\r\n";
  const Imported imported = Import(lines, ImportFormat::kVcard);
  EXPECT_EQ(imported.result.errors, 1006u);  // and no card at all
  EXPECT_EQ(imported.notes.size(), ImportNotes::kKept);
  EXPECT_EQ(imported.result.dropped, 6u);
  EXPECT_EQ(imported.notes.front(), "1: error: no ':' between the property's name and its value");
}

// --replace-unmappable: a look-alike where there is one, else '?', each a
// warning with its line; what the code page holds is kept.
TEST(ContactImportEdits, ReplacementsOfWhatTheCodePageLacks) {
  const Imported imported = Import(
      "BEGIN:VCARD\r\n"
      "FN:No\xC3\xABl \xE2\x80\x94 \xE2\x80\x9C"
      "A\xE2\x80\x9D\xE2\x80\xA6\r\n"  // Noël — “A”…
      "NOTE:\xC5\x81\xC3\xB3"
      "d\xC5\xBA \xC2\xA0\xC3\x9F\r\n"  // Łódź, a no-break space, ß
      "END:VCARD\r\n",
      ImportFormat::kVcard, true);
  ASSERT_FALSE(imported.result.error) << imported.result.error->text;
  EXPECT_EQ(imported.listing, Listing({kSeparator, "D: Imported", kSeparator, "",
                                       "N: Noel - \"A\"...", "T: ", "2: Lodz \u00A0ss", "", ""}));
  const std::string lacks = " is not in code page 866; written as ";
  EXPECT_EQ(imported.notes,
            (std::vector<std::string>{
                "2: warning: FN: character U+00EB (bytes C3 AB)" + lacks + "'e'",
                "2: warning: FN: character U+2014 (bytes E2 80 94)" + lacks + "'-'",
                "2: warning: FN: character U+201C (bytes E2 80 9C)" + lacks + "'\"'",
                "2: warning: FN: character U+201D (bytes E2 80 9D)" + lacks + "'\"'",
                "2: warning: FN: character U+2026 (bytes E2 80 A6)" + lacks + "'...'",
                "3: warning: NOTE: character U+0141 (bytes C5 81)" + lacks + "'L'",
                "3: warning: NOTE: character U+00F3 (bytes C3 B3)" + lacks + "'o'",
                "3: warning: NOTE: character U+017A (bytes C5 BA)" + lacks + "'z'",
                "3: warning: NOTE: character U+00DF (bytes C3 9F)" + lacks + "'ss'"}));
}

// A listing that -R could not compile is refused where it would break.
TEST(ContactImportEdits, NoMoreThanAPhoneBookHolds) {
  std::string cards;
  for (int i = 0; i < 32766; ++i) cards += "BEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\n";
  EXPECT_FALSE(Import(cards, ImportFormat::kVcard).result.error);
  cards += "BEGIN:VCARD\r\nFN:b\r\nEND:VCARD\r\n";
  EXPECT_EQ(Import(cards, ImportFormat::kVcard).notes,
            (std::vector<std::string>{"98299: error: one entry too many for directory "
                                      "'Imported': a directory holds at most 32767 entries, the "
                                      "Sub-Dir entry included"}));
  std::string rows = "Kind,Directory,Name,T,Field 1,Field 2\r\n";
  for (int i = 0; i < 32767; ++i) rows += "D,d,,,,\r\n";
  EXPECT_FALSE(Import(rows, ImportFormat::kCsv).result.error);
  rows += "D,d,,,,\r\n";
  EXPECT_EQ(Import(rows, ImportFormat::kCsv).notes,
            (std::vector<std::string>{"32769: error: one directory too many: a phone book holds "
                                      "at most 32767 directories"}));
}

// Lists as long as the file is large are read without a copy of each of
// their parts: a million categories, parameters, name parts; a CSV row of
// more fields than any layout has is refused.
TEST(ContactImportEdits, LongListsInOneLine) {
  std::string categories = "BEGIN:VCARD\r\nTEL";
  for (int i = 0; i < 100000; ++i) categories += ";X=1";
  categories += ";TYPE=pref:5\r\nN:" + std::string(100000, ',') + "b;c\r\nCATEGORIES:first";
  for (int i = 0; i < 100000; ++i) categories += ",x";
  categories += "\r\nEND:VCARD\r\n";
  const Imported cards = Import(categories, ImportFormat::kVcard);
  EXPECT_EQ(cards.listing,
            Listing({kSeparator, "D: first", kSeparator, "", "N: c b", "T: 5", "", ""}));
  EXPECT_EQ(cards.result.left_out, 100000u);  // the other categories
  std::string rows =
      "Name,Group Membership\r\nAnn," + std::string(kMaxCsvFields, ',') + "\r\nBob,x\r\n";
  EXPECT_EQ(Import(rows, ImportFormat::kCsv).notes,
            (std::vector<std::string>{"2: error: a row of 10002 fields; at most 10000 are read"}));
}

// Unfolding takes time in proportion to the input, however the lines are
// folded: a name folded a million times, a value of a million folds.
TEST(ContactImportEdits, UnfoldingIsLinear) {
  std::string input = "BEGIN:VCARD\r\nX-A";
  for (int i = 0; i < 1000000; ++i) input += "\r\n A";
  input += ":1\r\nNOTE:";
  for (int i = 0; i < 1000000; ++i) input += "\r\n b";
  input += "\r\nFN:x\r\nEND:VCARD\r\n";
  const auto start = std::chrono::steady_clock::now();
  const Imported imported = Import(input, ImportFormat::kVcard);
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(imported.notes, (std::vector<std::string>{"1000003: error: NOTE is 1000000 bytes "
                                                      "long in code page 866; a listing holds at "
                                                      "most 251"}));
  EXPECT_LT(seconds, 10.0);  // about 0.1 s; the quadratic unfolding took minutes
}

}  // namespace
}  // namespace kv::phonebook
