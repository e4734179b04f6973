// Importing contacts: vCard 2.1, 3.0 and 4.0 and the three CSV layouts, each
// case with the exact listing it gives (shown in UTF-8; written in code page
// 866), and bad input with the exact error and its line.
#include "contacts/contact_import.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/charset/charset_stream.h"
#include "contacts/csv_reader.h"
#include "tests/contact_import_support.h"
#include "tests/phonebook_fixtures.h"

namespace kv::phonebook {
namespace {

using test::kSeparator;

using test_import::Import;
using test_import::Imported;
using test_import::Listing;

// The case's input must import with no error; the listing is compared byte for byte after being
// turned back from code page 866 into UTF-8. left_out and line_breaks are the counts the import
// reports and default to 0. In the vCard 3.0 case, the note unfolds to first, second and third
// lines: the first goes to field 1 and the other two are joined by a space into field 2, so
// line_breaks is 1.
struct GoodCase {
  const char* what;
  ImportFormat format;
  std::string input;
  std::string listing;
  std::uint64_t left_out = 0;
  std::uint64_t line_breaks = 0;
};

// Each case is a whole file, and its listing is built with Listing, so the listing's header and
// last line are part of what must match. Cards without CATEGORIES, and CSV rows without a group,
// land in a directory named Imported. That directory follows the named ones in the order they
// first appear.
const GoodCase kGoodCases[] = {
    {"vCard 2.1: quoted-printable with a soft line break, CHARSET=, the preferred of three TEL",
     ImportFormat::kVcard,
     "BEGIN:VCARD\r\n"
     "VERSION:2.1\r\n"
     "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=9F=D0=B5=D1=82=D1=80=D0=BE=D0=B2;=D0=98=D0=B2="
     "\r\n"
     "=D0=B0=D0=BD;;;\r\n"
     "TEL;HOME:111\r\n"
     "TEL;CELL;PREF:+7 903 111-22-33\r\n"
     "TEL;WORK:333\r\n"
     "EMAIL;INTERNET:ivan@example.com\r\n"
     "NOTE;QUOTED-PRINTABLE;CHARSET=WINDOWS-1251:=EF=F0=E8=E2=E5=F2=\r\n"
     " a=3Db\r\n"  // after a soft line break, a space is part of the value
     "END:VCARD\r\n",
     Listing({kSeparator, "D: Imported", kSeparator, "", "N: Иван Петров", "T: +7 903 111-22-33",
              "2: привет a=b", "", ""}),
     3},
    {"vCard 3.0: folded lines (space and tab), escapes, TYPE=pref, two categories, LF line ends, "
     "a note of three lines (its first line field 1)",
     ImportFormat::kVcard,
     "BEGIN:VCARD\n"
     "VERSION:3.0\n"
     "FN:Anna \\\\ Co\\, Ltd\\; south\n"
     "N:Co;Anna;;;\n"
     "TEL;TYPE=cell:1\n"
     "TEL;TYPE=work,pref:+1 555\n"
     " -0100\n"
     "NOTE:first\\nsecond\\, \\;\\n\n"
     "\tthird\n"
     "CATEGORIES:Friends\\, old,Work\n"
     "item1.ADR;TYPE=home:;;Street 1;Town;;;\n"
     "END:VCARD\n",
     Listing({kSeparator, "D: Friends, old", kSeparator, "", "N: Anna \\ Co, Ltd; south",
              "T: +1 555-0100", "1: first", "2: second, ; third", "", ""}),
     3, 1},
    {"vCard 4.0: PREF=1, a tel: URI, KIND and PHOTO, CR LF", ImportFormat::kVcard,
     "BEGIN:VCARD\r\n"
     "VERSION:4.0\r\n"
     "KIND:individual\r\n"
     "FN:Bob\r\n"
     "TEL;VALUE=uri;TYPE=voice:tel:+1-555-0001\r\n"
     "TEL;VALUE=uri;PREF=1:tel:+1-555-0002\r\n"
     "PHOTO:data:image/png;base64,iVBORw0KGgo=\r\n"
     "UID:urn:uuid:0c2a7d90-0000-4000-8000-000000000000\r\n"
     "END:VCARD\r\n",
     Listing({kSeparator, "D: Imported", kSeparator, "", "N: Bob", "T: +1-555-0002", "", ""}), 2},
    {"a letter saved decomposed (и and U+0306) is the code page's й", ImportFormat::kVcard,
     "BEGIN:VCARD\r\nFN:\xD0\xB8\xCC\x86\r\nEND:VCARD\r\n",
     Listing({kSeparator, "D: Imported", kSeparator, "", "N: й", "T: ", "", ""})},
    {"no FN: the parts of N; no TEL: an empty T; several cards, their directories in order",
     ImportFormat::kVcard,
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;John;Q,R;Dr.;Jr.\r\nCATEGORIES:B\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nCATEGORIES:A\r\nEND:VCARD\r\n"
     "\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carl\r\nCATEGORIES:B\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n",
     Listing({kSeparator,
              "D: B",
              kSeparator,
              "",
              "N: Dr. John Q R Smith Jr.",
              "T: ",
              "",
              "N: Carl",
              "T: ",
              "",
              "",
              kSeparator,
              "D: A",
              kSeparator,
              "",
              "N: Ann",
              "T: ",
              "",
              "",
              kSeparator,
              "D: Imported",
              kSeparator,
              "",
              "N: ",
              "T: ",
              "",
              ""})},
    {"bookvert's own cards come back exactly: X-KV- fields, an empty name, a second directory",
     ImportFormat::kVcard,
     "\xEF\xBB\xBF"  // a byte-order mark is skipped
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:555\r\nN:;;;;\r\nTEL:555\r\nNOTE:a\\nb\r\n"
     "CATEGORIES:Work\r\nUID:urn:uuid:x\r\nX-KV-FIELD1:a\r\nX-KV-FIELD2:b\r\n"
     "X-KV-DIR-FIELD1:floor\\, 2\r\nX-KV-EMPTY-NAME:TRUE\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nCATEGORIES:Work\r\nX-KV-DIR-PLACE:2\r\n"
     "X-KV-DIR-FIELD2:z\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:?\r\nCATEGORIES:\r\nX-KV-EMPTY-NAME:TRUE\r\nEND:VCARD\r\n",
     Listing({kSeparator, "D: Work",  "1: floor, 2",
              kSeparator, "",         "N: ",
              "T: 555",   "1: a",     "2: b",
              "",         "",         kSeparator,
              "D: Work",  "2: z",     kSeparator,
              "",         "N: Bob",   "T: ",
              "",         "",         kSeparator,
              "D: ",      kSeparator, "",
              "N: ",      "T: ",      "",
              ""})},
    {"native CSV: D and N rows, quotes, an N row before any D row, an empty directory",
     ImportFormat::kCsv,
     "\xEF\xBB\xBF"
     "Kind,Directory,Name,T,Field 1,Field 2\r\n"
     "N,Лишние,Eve,1,,\r\n"
     "D,Work,,,\"a,\"\"b\"\"\",\r\n"
     "N,Work,Bob,=2+3,,-x\r\n"
     "D,Empty,,,,\r\n"
     "\r\n"
     "D,Work,,,,\n"
     "N,Work,,,,\n",
     Listing({kSeparator, "D: Лишние", kSeparator, "",           "N: Eve",   "T: 1",     "",
              "",         kSeparator,  "D: Work",  "1: a,\"b\"", kSeparator, "",         "N: Bob",
              "T: =2+3",  "2: -x",     "",         "",           kSeparator, "D: Empty", kSeparator,
              "",         "",          kSeparator, "D: Work",    kSeparator, "",         "N: ",
              "T: ",      "",          ""})},
    {"Google CSV: its groups, a list of phones, other columns left out, a note of two lines",
     ImportFormat::kCsv,
     "Name,Given Name,Notes,Group Membership,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,"
     "Phone 2 - Value\r\n"
     "Ann,Ann,\"line 1\r\nline 2\",* myContacts ::: Friends,a@b.c,Mobile,+1 ::: +2,+3\r\n"
     "Bob,,,* myContacts,,,,\r\n",
     Listing({kSeparator, "D: Friends", kSeparator, "", "N: Ann", "T: +1", "1: line 1", "2: line 2",
              "", "", kSeparator, "D: Imported", kSeparator, "", "N: Bob", "T: ", "", ""}),
     3},
    {"Outlook CSV: First, Middle and Last Name, Categories separated by ';'", ImportFormat::kCsv,
     "First Name,Middle Name,Last Name,Primary Phone,Mobile Phone,Notes,Categories\r\n"
     "Ivan,I.,Petrov,,+7 1,n,Family;Work\r\n"
     "Ann,,,2,3,,\r\n",
     Listing({kSeparator, "D: Family", kSeparator, "", "N: Ivan I. Petrov", "T: +7 1", "2: n", "",
              "", kSeparator, "D: Imported", kSeparator, "", "N: Ann", "T: 2", "", ""}),
     1},
};

// Every good case goes through one Import call with the same options, and the case's three results
// are checked.
TEST(ContactImport, GoodCases) {
  for (const GoodCase& c : kGoodCases) {
    // SCOPED_TRACE puts the case's description on every failure below, because the cases share one
    // test and would otherwise be indistinguishable.
    SCOPED_TRACE(c.what);
    // With the default options, replacement is off and no input charset is named. A character that
    // code page 866 lacks is therefore an error here, not a warning.
    const Imported imported = Import(c.input, c.format);
    // gtest builds the streamed message only when the assertion fails, so error is dereferenced
    // only when it holds a value. Being an ASSERT, a failure returns from the whole test, and the
    // cases after it are not run.
    ASSERT_FALSE(imported.result.error)
        << imported.result.error->line << ": " << imported.result.error->text;
    EXPECT_EQ(imported.listing, c.listing);
    // Both counts are exact. A case that does not set them expects the import to report zero.
    EXPECT_EQ(imported.result.left_out, c.left_out);
    EXPECT_EQ(imported.result.line_breaks, c.line_breaks);
  }
}

// One input that the import must refuse. line is where the error is reported, and error is the
// full text of the message, compared exactly.
struct BadCase {
  const char* what;
  ImportFormat format;
  std::string input;
  std::uint64_t line;
  std::string error;
};

// The 250 x's are one byte each in both encodings, and each Ж is two bytes in UTF-8 but one in
// 866. That makes 254 input bytes and 252 in the listing, one over the 251 limit, so the length is
// measured after conversion.
const std::string kLongNote = std::string(250, 'x') + "\xD0\x96\xD0\x96";  // 252 bytes in 866

const BadCase kBadCases[] = {
    {"empty vCard file", ImportFormat::kVcard, "", 1, "no vCard (BEGIN:VCARD) in this file"},
    {"no colon", ImportFormat::kVcard, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN Bob\r\nEND:VCARD\r\n", 3,
     "no ':' between the property's name and its value"},
    {"a property before BEGIN", ImportFormat::kVcard, "FN:Bob\r\nBEGIN:VCARD\r\nEND:VCARD\r\n", 1,
     "FN outside BEGIN:VCARD and END:VCARD"},
    {"BEGIN inside a card", ImportFormat::kVcard,
     "BEGIN:VCARD\r\nFN:a\r\nBEGIN:VCARD\r\nEND:VCARD\r\n", 3,
     "BEGIN:VCARD inside the card begun in line 1"},
    {"no END", ImportFormat::kVcard, "BEGIN:VCARD\r\nFN:a\r\n\r\nBEGIN:VCARD\r\nFN:b\r\n", 4,
     "BEGIN:VCARD inside the card begun in line 1"},
    {"the file ends inside a card", ImportFormat::kVcard, "BEGIN:VCARD\r\nFN:a\r\n", 1,
     "the card begun here has no END:VCARD"},
    {"bad quoted-printable", ImportFormat::kVcard,
     "BEGIN:VCARD\r\nFN;ENCODING=QUOTED-PRINTABLE:=D0=9\r\nEND:VCARD\r\n", 2,
     "'=' not followed by two hexadecimal digits in quoted-printable text"},
    {"unknown charset", ImportFormat::kVcard,
     "BEGIN:VCARD\r\nFN;CHARSET=NO-SUCH-SET:a\r\nEND:VCARD\r\n", 2,
     "unknown character set CHARSET=NO-SUCH-SET"},
    {"a character code page 866 lacks", ImportFormat::kVcard,
     "BEGIN:VCARD\r\nFN:a\r\nNOTE:a \xE2\x80\x94 b\r\nEND:VCARD\r\n", 3,
     "NOTE: character U+2014 (bytes E2 80 94) is not in code page 866"},
    {"not UTF-8", ImportFormat::kVcard, "BEGIN:VCARD\r\nFN:\xFF\r\nEND:VCARD\r\n", 2,
     "FN: byte FF is not valid UTF-8"},
    {"a value too long for a listing line", ImportFormat::kVcard,
     "BEGIN:VCARD\r\nFN:a\r\nNOTE:" + kLongNote + "\r\nEND:VCARD\r\n", 3,
     "NOTE is 252 bytes long in code page 866; a listing holds at most 251"},
    {"a line break in an exact field", ImportFormat::kVcard,
     "BEGIN:VCARD\r\nFN:a\r\nNOTE:a\\nb\r\nX-KV-FIELD1:a\\nb\r\nEND:VCARD\r\n", 4,
     "X-KV-FIELD1 holds a line break, which a listing cannot hold"},
    {"a bad directory place", ImportFormat::kVcard,
     "BEGIN:VCARD\r\nFN:a\r\nX-KV-DIR-PLACE:0\r\nEND:VCARD\r\n", 3,
     "X-KV-DIR-PLACE must be a number from 1, not '0'"},
    {"empty CSV file", ImportFormat::kCsv, "\xEF\xBB\xBF", 1, "no header row: the file is empty"},
    {"a header of no known layout", ImportFormat::kCsv, "a,b\r\n1,2\r\n", 1,
     "a header of no layout bookvert reads (its own: Kind,Directory,Name,T,Field 1,Field 2; "
     "Google's, with Group Membership; Outlook's, with First Name)"},
    {"a native header alone", ImportFormat::kCsv, "Kind,Directory,Name,T,Field 1,Field 2\r\n\r\n",
     1, "no contacts after the header row"},
    {"a Google header alone", ImportFormat::kCsv, "\r\nName,Group Membership", 2,
     "no contacts after the header row"},
    {"a quote never closed", ImportFormat::kCsv,
     "Kind,Directory,Name,T,Field 1,Field 2\r\nD,\"Work\r\n,,,\r\n", 2,
     "a quoted field that is never closed"},
    {"text after a closing quote", ImportFormat::kCsv,
     "Kind,Directory,Name,T,Field 1,Field 2\r\nD,\"Work\"x,,,,\r\n", 2,
     "text after the closing quote of a field"},
    {"a native row of five fields", ImportFormat::kCsv,
     "Kind,Directory,Name,T,Field 1,Field 2\r\nD,Work,,,\r\n", 2,
     "a row of 5 fields; the header has 6"},
    {"a native row of another kind", ImportFormat::kCsv,
     "Kind,Directory,Name,T,Field 1,Field 2\r\nD,Work,,,,\r\nX,Work,,,,\r\n", 3,
     "the Kind of a row must be D or N, not 'X'"},
    {"a line break in a native field (the row's line)", ImportFormat::kCsv,
     "Kind,Directory,Name,T,Field 1,Field 2\r\nD,Work,,,,\r\nN,Work,\"a\r\nb\",,,\r\n", 3,
     "Name holds a line break, which a listing cannot hold"},
    {"a Google row longer than its header", ImportFormat::kCsv,
     "Name,Group Membership\r\nAnn,x,y\r\n", 2, "a row of 3 fields; the header has 2"},
};

// Every bad case must fail, and both the line and the exact message of the reported error are
// checked.
TEST(ContactImport, BadCases) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.what);
    const Imported imported = Import(c.input, c.format);
    // ASSERT stops the test here when no error is reported, since the two checks below dereference
    // error.
    ASSERT_TRUE(imported.result.error);
    EXPECT_EQ(imported.result.error->line, c.line);
    EXPECT_EQ(imported.result.error->text, c.error);
  }
}

// Quoted fields may hold line breaks; rows end in CR LF, LF or CR; the line
// of each row is where it begins.
TEST(CsvParse, RowsAndTheirLines) {
  std::vector<CsvRecord> rows;
  // ParseCsv returns something false when the text parses. The rows are appended to the vector
  // passed in.
  ASSERT_FALSE(ParseCsv("a,\"b\r\nc\"\r\n\"\"\"\",\nx\ry\r\n\r\nlast", rows));
  ASSERT_EQ(rows.size(), 5u);
  // Inside quotes, CR LF is kept as it is in the field and does not end the row.
  EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b\r\nc"}));
  // A doubled quote inside quotes stands for one quote, and a trailing comma leaves an empty last
  // field.
  EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"\"", ""}));
  EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"x"}));
  EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"y"}));
  EXPECT_EQ(rows[4].fields, (std::vector<std::string>{"last"}));
  std::vector<std::uint64_t> lines;
  lines.reserve(rows.size());
  for (const CsvRecord& row : rows) lines.push_back(row.line);
  EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 3, 4, 5, 7}));
}

}  // namespace
}  // namespace kv::phonebook
