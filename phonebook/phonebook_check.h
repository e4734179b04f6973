// Checking a phone book before it is decompiled: what a listing of it will
// not carry back. Each finding is noted (listing_notes.h, line 0, its place
// said in words): the structure ending early (an error), each
// password-protected directory, each text that does not come back intact
// through a listing (a CR, LF, 0x1A or zero byte; more than 251 bytes),
// and, given a converter to the listing's character set, each text that
// set cannot hold. Nothing is written.
#ifndef KV_PHONEBOOK_PHONEBOOK_CHECK_H_
#define KV_PHONEBOOK_PHONEBOOK_CHECK_H_

#include <string_view>

#include "common/charset/charset.h"
#include "common/charset/name_display.h"
#include "common/io/byte_io.h"
#include "phonebook/listing_notes.h"

namespace kv::phonebook {

// The listing's character set, for the texts it cannot hold.
struct CheckCharset {
  CharsetConverter* converter = nullptr;  // from the code page; none: not checked
  std::string_view name;
  int code_page = 0;
};

// Reads the whole phone book from `in`, noting what it finds in `notes`.
// Returns the errno of a failed read, or 0. Names in the notes go through
// `names`.
[[nodiscard]] int CheckPhonebook(ByteReader& in, ListingNotes& notes, const NameDisplay& names,
                                 const CheckCharset& charset = {});

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_PHONEBOOK_CHECK_H_
