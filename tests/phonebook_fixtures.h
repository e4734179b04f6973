// Phone book fixtures shared by the phone book tests, as annotated hex.
#ifndef KV_TESTS_PHONEBOOK_FIXTURES_H_
#define KV_TESTS_PHONEBOOK_FIXTURES_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "phonebook/phonebook_format.h"
#include "tests/support/test_support.h"

namespace kv::test {

// Lines joined with CR LF, each ending with one.
inline std::string DosLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// The separator line of a listing.
inline constexpr std::string_view kSeparator = ";============================================";

// One directory "Work" without fields, holding the Sub-Dir entry and one
// entry "Bob" with the T field "123".
inline std::string WorkBobPhonebook() {
  return Hex(
      "D3 14 01 00 0A 00 0A 00"   // file header: 1 directory
      "8A 20 04 'Work' 00 00 00"  // directory: name, field 1, field 2, password
      "D3 14 02 00 0A 00 0A 00"   // entry collection: 2 entries
      "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00"  // Sub-Dir entry
      "A2 1C 03 '123' 03 'Bob' 00 00"                   // entry: T, name, field 1, field 2
      "01"                                              // flag byte of the entries
      "01");                                            // flag byte of the file
}

// The listing that decompiling writes for WorkBobPhonebook(), line by line.
inline std::string WorkBobListing() {
  return DosLines({
      "; *** Korvane Phonebook ***",
      "; decompiled by Bookvert v1.1 ",
      "",
      kSeparator,
      "D: Work",
      kSeparator,
      "",
      "; <Sub-Dir entry>",
      "",
      "N: Bob",
      "T: 123",
      "",
      "",
      "; [End of decompiled phonebook]",
  });
}

// A phone book as compiling writes it: `directories` directories of
// `entries` entries each besides the Sub-Dir entry, code page 866 names,
// about 100 bytes an entry.
inline std::string LargePhonebook(int directories, int entries) {
  MemorySink out;
  phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(directories));
  for (int d = 0; d < directories; ++d) {
    phonebook::WriteDirectoryRecord(out, "\x8e\xe2\xa4\xa5\xab " + std::to_string(d), "", "");
    phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(entries + 1));
    phonebook::WriteSubDirEntry(out);
    for (int e = 0; e < entries; ++e) {
      phonebook::WriteEntryRecord(out, "+7 495 123-45-67", "\x88\xa2\xa0\xad " + std::to_string(e),
                                  "Street of the long address, 12", "note");
    }
    phonebook::WriteFlagByte(out);
  }
  phonebook::WriteFlagByte(out);
  return out.bytes();
}

}  // namespace kv::test

#endif  // KV_TESTS_PHONEBOOK_FIXTURES_H_
