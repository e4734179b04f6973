// bookvert --edit: a phone book changed in the user's own editor in one
// command, as crontab -e and visudo change theirs.
//
// The phone book (kv.phn unless named; a missing one is an empty book) is
// decompiled into a private scratch listing (scratch_file.h) in the
// terminal's character set (--charset's, else the locale's; the book's own
// bytes where that is ASCII or the code page itself), with its charset
// line. The editor (editor.h) runs on it. Then:
//  - the editor failed (no editor, a status other than 0, a signal):
//    nothing is saved, status 1;
//  - the listing is unchanged: "NAME: no changes", nothing written, status 0;
//  - else the listing is checked as --check -R checks one, the old book's
//    password-protected directories kept (kept_directories.h), and each
//    protected directory left out of the listing is a warning. Problems are
//    listed on standard error and, with standard input on a terminal, the
//    user chooses: edit again (the same file, edits kept), quit (status 1),
//    or with warnings alone save anyway. Without a terminal, errors end the
//    run with status 3 and warnings alone are saved.
// Before the book is replaced it must be as it was when it was read (its
// size, modification time and SHA-1): if another program changed it, the
// run ends with status 1 and the listing is kept, its name printed; a
// failed write keeps it too. The book is replaced through the safe output,
// keeping a simple backup unless --backup says otherwise (none for a new
// book), with the report of a compile. The scratch listing goes on every
// other end, signals included.
#ifndef KV_PHONEBOOK_BOOKVERT_EDIT_H_
#define KV_PHONEBOOK_BOOKVERT_EDIT_H_

#include "common/charset/name_display.h"
#include "common/platform/console.h"
#include "phonebook/bookvert_options.h"
#include "phonebook/decompile.h"

namespace kv::phonebook {

// Runs the edit that `options` asks for (its banner printed); returns the
// exit status. Names from the book go to the console through `names`, to
// the notes and warnings through `messages`.
int EditPhonebook(const Options& options, Console& console, const NameDisplay& names,
                  const NameDisplay& messages, const ProgramId& program);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_BOOKVERT_EDIT_H_
