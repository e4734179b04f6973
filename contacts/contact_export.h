// Exporting a phone book's contacts: phone book bytes in, vCard or CSV out.
//
// Entries are exported in phone-book order, their texts converted from the
// phone book's code page to UTF-8 (each up to its first zero byte, as the
// listing shows it). Never exported: the Sub-Dir entry, and the entries of
// password-protected directories. vCard has one card per entry, so a
// directory without entries is not in it; the native CSV layout has a row
// for every directory. The same phone book gives the same bytes on every
// run and platform.
#ifndef KV_PHONEBOOK_CONTACT_EXPORT_H_
#define KV_PHONEBOOK_CONTACT_EXPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/charset/charset.h"
#include "common/io/byte_io.h"
#include "contacts/contact.h"

namespace kv::phonebook {

enum class ExportFormat { kVcard3, kVcard4, kCsv, kCsvGoogle, kCsvOutlook };

// The UID of an entry's card: "urn:uuid:" and this. A name-based UUID of
// the directory's name and place and the entry's name and place (their
// UTF-8 texts and places in decimal, joined by zero bytes), so that it
// stays the same when other entries or directories are added.
std::string ContactUid(const ContactDirectory& directory, const ContactEntry& entry);

// Whether a format's file begins with a UTF-8 byte-order mark.
bool WritesByteOrderMark(ExportFormat format);
bool IsVcard(ExportFormat format);

struct ExportResult {
  enum class Status {
    kOk,
    kTruncated,      // the phone book ends inside its structure
    kReadFailed,     // reading failed (see error)
    kUnconvertible,  // a text has bytes the code page does not define (see problem)
  };
  Status status = Status::kOk;
  std::uint64_t bytes_read = 0;  // for kTruncated: the size of the input
  int error = 0;                 // for kReadFailed: the errno
  CharsetProblem problem;        // for kUnconvertible
  std::uint64_t problem_at = 0;  // for kUnconvertible: the offset of its record
  std::uint64_t written = 0;     // cards, or CSV rows after the header
  int protected_directories = 0;
  std::uint64_t protected_entries = 0;  // their entries, left out
  int directories_without_entries = 0;  // not protected, none exported (vCard: left out)
};

// Reads the phone book from `in` and writes its contacts in `format` to
// `out`. `to_utf8` converts the phone book's code page to UTF-8. On a
// failed result the output is incomplete and must be thrown away.
[[nodiscard]] ExportResult ExportContacts(ByteReader& in, ByteSink& out, ExportFormat format,
                                          CharsetConverter& to_utf8);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CONTACT_EXPORT_H_
