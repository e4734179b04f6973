// vCard 3.0 (RFC 2426) and 4.0 (RFC 6350) cards of phone book entries.
//
// One card per entry:
//   BEGIN:VCARD, VERSION
//   FN            ShownName(entry)
//   N             3.0: always, the whole name in its first component;
//                 4.0: only when the entry has a name
//   TEL           the T field as text, when not empty (4.0: VALUE=text)
//   NOTE          NoteText(entry), when not empty
//   CATEGORIES    the directory's name
//   UID           urn:uuid: and the UUID given
//   X-KV-FIELD1, X-KV-FIELD2           the entry's fields, when not empty
//   X-KV-DIR-FIELD1, X-KV-DIR-FIELD2   the directory's, when not empty
//   X-KV-DIR-PLACE     the directory's place among those of its name, when
//                      not the first
//   X-KV-EMPTY-NAME    TRUE when the entry's name is empty (FN then shows
//                      something else)
//   X-KV-PLACE         the directory's and the entry's places (numbers)
//                      and the directory's name: 3;12;Work; a server need
//                      not keep the order of the cards, the import does
//   END:VCARD
// Texts escape '\', ',', ';' and line breaks; lines end in CR LF and are
// folded before 76 octets, never inside a UTF-8 character.
#ifndef KV_PHONEBOOK_VCARD_WRITER_H_
#define KV_PHONEBOOK_VCARD_WRITER_H_

#include <string>
#include <string_view>

#include "contacts/contact.h"

namespace kv::phonebook {

enum class VcardVersion { k30, k40 };

// The longest line, in octets, before its CR LF.
inline constexpr std::size_t kVcardLineOctets = 75;

// A text value with '\', ',', ';' escaped and each line break (CR LF, LF
// or CR) written as \n.
std::string VcardEscape(std::string_view text);

// Appends the content line `line` to `out`, folded: after every 75 octets
// (74 on continuation lines, which begin with a space) a CR LF and a space,
// moved back to the start of a UTF-8 character that a fold would cut.
void AppendFolded(std::string_view line, std::string& out);

// Appends the card of `entry` in `directory` to `out`.
void AppendVcard(const ContactDirectory& directory, const ContactEntry& entry, std::string_view uid,
                 VcardVersion version, std::string& out);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_VCARD_WRITER_H_
