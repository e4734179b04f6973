// Bookvert's program: the banner, the arguments (bookvert_options.h) and the
// run of one conversion; --check runs apart (bookvert_check.h).
//
//   bookvert [--charset=NAME] [--codepage=N] infile [outfile] [-R]
//   bookvert --check [--charset=NAME] [--codepage=N] [-R] infile
//   bookvert --export=FORMAT [--codepage=N] phonebook [out]
//   bookvert --import=FORMAT [--charset=NAME] [--codepage=N] file [listing]
//   bookvert --edit [--charset=NAME] [--codepage=N] [phonebook]
//   bookvert --help | --version
//
// Without -R the phone book `infile` is decompiled into a listing (default
// kvphn.lst); with -R (or -r, anywhere, any number of times) the listing
// `infile` is compiled into a phone book (default kv.phn). With --charset
// the listing is in character set NAME, converted from and to the phone
// book's DOS code page (866, or N). Any other argument that begins with '-'
// calls for the usage text, and standard error says what was wrong.
// --check reads `infile`, a phone book (or with -R a listing), lists every
// problem on standard error and one summary line on standard output, writes
// no file, and exits 3 when it finds errors, else 0. --export and --import
// convert between a phone book and vCard or CSV (contact_run.h); --edit
// edits a phone book in the user's editor (bookvert_edit.h).
#ifndef KV_PHONEBOOK_BOOKVERT_RUN_H_
#define KV_PHONEBOOK_BOOKVERT_RUN_H_

#include <optional>
#include <string>

#include "common/platform/console.h"
#include "phonebook/bookvert_options.h"

namespace kv::phonebook {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitCantOpen = 2;  // also: input and output are one file, input unreadable
inline constexpr int kExitBadInput = 3;  // a listing error or a truncated phone book
inline constexpr int kExitWriteFailed = 4;

// The whole program: banner, arguments, conversion, closing message.
// Returns the exit status.
int RunBookvert(int argc, const char* const* argv, Console& console);

// Ends a run that ran out of memory (std::bad_alloc) with "Not enough
// memory" and the status of a failed write; returns that status.
int BookvertOutOfMemory(Console& console);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_BOOKVERT_RUN_H_
