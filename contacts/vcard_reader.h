// Reading vCards 2.1, 3.0 and 4.0 as phones and mail programs write them,
// into the contacts of an import.
//
// Lines end in CR LF, LF or CR. A line that begins with a space or a tab
// continues the one before it (the line end and that one character are
// removed); a quoted-printable value that ends in '=' continues on the next
// line. A content line is [GROUP.]NAME *(;PARAMETER) : VALUE; parameters
// are NAME=VALUE (values may be quoted) or, as in 2.1, a bare value
// (CELL, QUOTED-PRINTABLE). Values are decoded from quoted-printable and
// from their CHARSET= (default UTF-8), then unescaped (\\ \, \; \n \N).
//
// A card that holds X-KV- properties (written by bookvert's export) comes
// back exactly: directory CATEGORIES (and X-KV-DIR-FIELD1, -FIELD2,
// -PLACE), name FN (empty with X-KV-EMPTY-NAME), T field TEL, fields
// X-KV-FIELD1 and -FIELD2. Any other card: directory its first category
// (kImportedDirectory when it has none), name FN (else the parts of N),
// T field the preferred TEL (else the first), field 2 NOTE with its line
// breaks made spaces. Everything else (further numbers, e-mail, addresses,
// photos, further categories) is counted as left out.
//
// Bad input, each an ImportError naming its line: a line without ':', a
// property outside BEGIN:VCARD ... END:VCARD, BEGIN:VCARD inside a card, a
// card without END:VCARD, bad quoted-printable, an unknown CHARSET=, bytes
// not valid in that charset, X-KV-DIR-PLACE not a number from 1, no card.
#ifndef KV_PHONEBOOK_VCARD_READER_H_
#define KV_PHONEBOOK_VCARD_READER_H_

#include <optional>
#include <string_view>

#include "contacts/contact_book.h"

namespace kv::phonebook {

[[nodiscard]] std::optional<ImportError> ReadVcards(std::string_view text, ImportedBook& book);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_VCARD_READER_H_
