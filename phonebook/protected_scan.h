// A look at a phone book about to be replaced: do any of its
// password-protected directories hold entries? A listing never shows those
// entries, so a phone book compiled from it has those directories empty.
#ifndef KV_PHONEBOOK_PROTECTED_SCAN_H_
#define KV_PHONEBOOK_PROTECTED_SCAN_H_

#include <optional>

#include "common/io/byte_io.h"

namespace kv::phonebook {

// The protected directories of the phone book in `in` that hold entries
// besides their Sub-Dir entry. nullopt when `in` is not a whole phone book:
// a collection's type code is not 5331, or the bytes end inside the
// structure or go on after it.
std::optional<int> CountProtectedWithEntries(ByteReader& in);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_PROTECTED_SCAN_H_
