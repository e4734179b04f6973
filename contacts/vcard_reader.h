// Reading vCards 2.1, 3.0 and 4.0 as phones and mail programs write them,
// into the contacts of an import.
//
// Lines end in CR LF, LF or CR. A line that begins with a space or a tab
// continues the one before it (the line end and that one character are
// removed); a quoted-printable value that ends in '=' continues on the next
// line. A content line is [GROUP.]NAME *(;PARAMETER) : VALUE; parameters
// are NAME=VALUE (values may be quoted) or, as in 2.1, a bare value
// (CELL, QUOTED-PRINTABLE). Values are decoded from quoted-printable and
// from their CHARSET= (default: the one given, else UTF-8), then unescaped (\\ \, \; \n \N).
//
// A card that holds X-KV- properties was written by bookvert's export, and
// comes back exactly while the standard properties are still what the
// export wrote: the fields X-KV-FIELD1 and -FIELD2 while NOTE is still
// their join (else NOTE, split as NoteFields says); an empty name
// (X-KV-EMPTY-NAME:TRUE) while FN is still the T field or "?" (else FN);
// the directory of X-KV-PLACE (DIRECTORY;ENTRY;NAME), with its
// X-KV-DIR-PLACE and X-KV-DIR-FIELD1, -FIELD2, while the first category
// still names it (else the first category, as for any card). Each change
// taken is counted in the book. Cards that carry their place are filed in
// its order, the others after them in file order.
//
// Any other card: directory its first category (kImportedDirectory when it
// has none), name FN (else the parts of N), T field the preferred TEL
// (else the first; a "tel:" in front dropped), the fields from NOTE
// (NoteFields). Everything else (further numbers, e-mail, addresses,
// photos, further categories) is counted as left out.
//
// Bad input, each an error in the book's notes naming its line, after
// which the reading goes on: a line without ':', a property outside
// BEGIN:VCARD ... END:VCARD, BEGIN:VCARD inside a card, a card without
// END:VCARD, bad quoted-printable, an unknown CHARSET=, bytes not valid in
// that charset, X-KV-DIR-PLACE not a number from 1, X-KV-PLACE not two
// numbers and a name, no card. Input text in messages shows its control
// characters as '?'.
#ifndef KV_PHONEBOOK_VCARD_READER_H_
#define KV_PHONEBOOK_VCARD_READER_H_

#include <optional>
#include <string_view>

#include "contacts/contact_book.h"

namespace kv::phonebook {

// `charset` is the character set of values without a CHARSET= parameter
// ("" for UTF-8).
void ReadVcards(std::string_view text, std::string_view charset, ImportedBook& book);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_VCARD_READER_H_
