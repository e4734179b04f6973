// What the import unit tests share: an import in memory whose listing is
// shown in UTF-8 (it is written in code page 866), its notes as text, and
// the listing the import writes around a body of lines.
#ifndef KV_TESTS_CONTACT_IMPORT_SUPPORT_H_
#define KV_TESTS_CONTACT_IMPORT_SUPPORT_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset/charset_stream.h"
#include "contacts/contact_import.h"
#include "tests/phonebook_fixtures.h"

namespace kv::phonebook::test_import {

inline constexpr ProgramId kBookvert = {"Bookvert", "v1.1"};

struct Imported {
  ImportResult result;
  std::string listing;             // in UTF-8
  std::vector<std::string> notes;  // "LINE: error: text" or "LINE: warning: text"
};

inline Imported Import(std::string_view input, ImportFormat format, bool replace = false,
                       std::string_view input_charset = "") {
  std::unique_ptr<CharsetConverter> to_866 = OpenToCodePage("UTF-8", 866);
  std::unique_ptr<CharsetConverter> from_866 = OpenFromCodePage(866, "UTF-8");
  MemorySink utf8;
  ConvertingSink listing(utf8, *from_866);
  Imported imported;
  imported.result =
      ImportContacts(input, format, {*to_866, 866, kBookvert, "", replace, input_charset}, listing);
  listing.Finish();
  imported.listing = utf8.bytes();
  for (const ImportNote& note : imported.result.notes) {
    imported.notes.push_back(std::to_string(note.line) +
                             (note.error ? ": error: " : ": warning: ") + note.text);
  }
  return imported;
}

// A listing as the import writes it: its header, `body`, its last line.
inline std::string Listing(std::initializer_list<std::string_view> body) {
  std::string text =
      test::DosLines({"; *** Korvane Phonebook ***", "; imported by Bookvert v1.1 ", ""});
  for (std::string_view line : body) text.append(line).append("\r\n");
  return text + "; [End of imported contacts]\r\n";
}

}  // namespace kv::phonebook::test_import

#endif  // KV_TESTS_CONTACT_IMPORT_SUPPORT_H_
