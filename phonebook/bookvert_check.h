// bookvert --check: reads the input, a phone book (or with -R a listing,
// with --import a file of contacts), lists every problem on standard error
// and one summary line on standard output ("kv.phn: 2 errors, 1 warning",
// or "kv.phn: nothing to report"), and writes no file.
#ifndef KV_PHONEBOOK_BOOKVERT_CHECK_H_
#define KV_PHONEBOOK_BOOKVERT_CHECK_H_

#include "common/charset/name_display.h"
#include "common/io/byte_io.h"
#include "common/platform/console.h"
#include "phonebook/bookvert_options.h"
#include "phonebook/kept_directories.h"
#include "phonebook/listing_charset.h"
#include "phonebook/listing_notes.h"

namespace kv::phonebook {

// Returns the exit status: 0 no errors (warnings alone pass), 3 errors, 1 a
// listing refused for its character set, 2 the input cannot be read, 4 the
// console cannot be written.
// `names`: how the notes on standard error show the names they quote.
int RunCheck(const Options& options, Console& console, const NameDisplay& names);

// What --check -R notes on the listing `input`, in `charset`, into
// `notes`, its protected directories kept as a compile for --edit keeps
// them (compile.h). Returns the errno of a failed read, or 0.
int CheckKeptListing(LookAheadSource& input, const ListingCharset& charset, const Options& options,
                     const NameDisplay& names, ListingNotes& notes, KeptDirectories& kept);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_BOOKVERT_CHECK_H_
