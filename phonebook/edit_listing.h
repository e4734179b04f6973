// The listing that bookvert --edit writes for the user's editor, and how
// it reads the edited listing back: checked as --check -R checks one, then
// compiled, the old book's password-protected directories kept.
#ifndef KV_PHONEBOOK_EDIT_LISTING_H_
#define KV_PHONEBOOK_EDIT_LISTING_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset/name_display.h"
#include "common/io/byte_io.h"
#include "phonebook/bookvert_options.h"
#include "phonebook/compile.h"
#include "phonebook/decompile.h"
#include "phonebook/kept_directories.h"
#include "phonebook/listing_charset.h"

namespace kv::phonebook {

// The character set the listing is written in: the one `given` names
// (--charset); else the editor's (EditorCharset(): the locale's on POSIX),
// unless it is ASCII, the code page itself, or one the code page cannot be
// converted to (the listing then holds the book's own bytes).
ListingCharset EditCharset(const ListingCharset& given);

// The listing of the phone book `book` in `charset`, with its charset line,
// into `listing`. Returns "", or the message that says why there is none:
// the book is cut short, or holds a text the character set lacks.
std::string ListingForEdit(std::string_view book, const ListingCharset& charset,
                           const ProgramId& program, std::string& listing);

// What the check of an edited listing found, for standard error (each
// line without "program: "): the notes on its lines, as --check -R lists
// them, then, when there is no error, a warning for each protected
// directory the listing leaves out.
struct Findings {
  std::vector<std::string> lines;
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
};

// Checks the edited `listing` as --check -R checks one (bookvert_check.h),
// read in the character set its charset line names (else `written`), its
// notes naming it `shown_name`.
Findings CheckEdited(std::string_view listing, const Options& options,
                     const ListingCharset& written, const std::string& shown_name,
                     const NameDisplay& names, ProtectedDirectories& kept);

// Compiles the edited `listing`, which CheckEdited() found without errors,
// into `phonebook`, the compile's report to `report`; a result that is not
// kOk would mean the check missed an error.
CompileResult CompileEdited(std::string_view listing, const ListingCharset& written,
                            SeekableSink& phonebook, ByteSink& report, const NameDisplay& names,
                            ProtectedDirectories& kept);

// "the password-protected directory NAME is deleted, with its N entries";
// before saving, "... is not in the listing: saving deletes it, with ...".
std::string LeftOutText(const KeptDirectory& gone, const NameDisplay& names, bool saved);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_EDIT_LISTING_H_
