// What Bookvert's runs say about their files and inputs, shared by the
// conversions (bookvert_run.cc) and --check (bookvert_check.cc): the reason
// lines on standard error, the messages for files that cannot be used, and
// the looks at an input's start that give rise to a warning or a refusal.
#ifndef KV_PHONEBOOK_BOOKVERT_REPORT_H_
#define KV_PHONEBOOK_BOOKVERT_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "common/io/input_file.h"
#include "common/platform/console.h"
#include "common/program/version.h"
#include "contacts/contact_run.h"
#include "phonebook/bookvert_options.h"
#include "phonebook/decompile.h"
#include "phonebook/listing_charset.h"

namespace kv::phonebook {

// The name the user runs, for the lines on standard error.
inline constexpr std::string_view kCommand = "bookvert";
// The program as its banner and the listings' headers name it.
inline constexpr ProgramId kProgram = {"Bookvert", kPackageVersionTag};
// How much of a listing is looked at before it is compiled.
inline constexpr std::size_t kLookAhead = 64 * 1024;

// Standard output goes out before a line on standard error, so that a
// terminal shows them in the order they happened, each on its own line.
void Reason(Console& console, std::string_view name, int error);

// The console itself cannot be written (a full disk behind `>`, a closed
// stream): said on standard error, since standard output may be the console.
// Returns the exit status.
int ConsoleFailed(Console& console);

// "Can't open NAME" and the reason; returns the exit status.
int CantOpen(Console& console, const std::string& name, int error);

// The size of an input for its progress: none for a stream.
std::optional<std::uint64_t> SizeOf(const InputFile& input);

// A file name in a warning, as the reason lines show names (on Windows in
// the console's code page, like the report lines).
std::string WarningName(const std::string& name);

// A listing given without -R: said before it is read as a phone book, from
// the start of the input alone (the reader's first bytes, not consumed). The
// run then goes on as asked.
void WarnIfListing(ByteReader& reader, const Options& options, Console& console);

// A phone book given with -R (the file names swapped, or -R by mistake):
// said before it is read as a listing, from its first bytes `start`. The
// run then goes on as asked.
void WarnIfPhonebook(std::string_view start, const Options& options, Console& console);

// The character set a listing is read in: the one --charset names, else
// the one its header names (FindCharsetLine), else none. Returns why the
// listing is refused, or "": its header names another set than --charset,
// or one that cannot be converted.
std::string ListingCharsetFor(std::string_view start, const Options& options,
                              ListingCharset& charset);

// The warning for a listing read as code-page bytes that looks like UTF-8.
std::string LooksLikeUtf8Text(const Options& options);

// What an import (or its --check) takes from the command line;
// `input_name` as the warnings show it.
ImportOptions ImportOptionsOf(const Options& options, const std::string& input_name);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_BOOKVERT_REPORT_H_
