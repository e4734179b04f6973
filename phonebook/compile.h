// Compiling: listing text in, phone book bytes and console report out.
//
// The listing is read with ListingReader (listing_reader.h); only its
// significant lines count. A tagged line is read loosely: its first byte is
// the tag, compared as an exact upper-case byte, and its value starts at the
// fourth byte whatever the second and third are ("D:Work" names the
// directory "ork"); a line of three bytes or fewer has an empty value.
//
//   D:...   opens a directory; the two bytes "D:" are required
//   1, 2    field 1 and field 2 of the directory or entry being gathered
//   N       opens an entry of the current directory (no ':' needed)
//   T       the T field of the entry being gathered
//
// A later field line of the same tag replaces the earlier value. Each
// directory gets the Sub-Dir entry first and an empty password; each
// collection header is written as a placeholder and filled in once its count
// is known, at its own position whatever the size of the book.
//
// Bad input: the first significant line is not a "D:" line, or a 'D' line
// after a directory lacks its ':' (kNeedDirectory); a line after a record's
// fields that begins with neither 'D' nor 'N' (kNeedDirectoryOrEntry); a
// directory of more than 32767 entries, the Sub-Dir entry included, or more
// than 32767 directories, which a phone book's signed 16-bit counts cannot
// hold. Compiling stops at the first of these.
//
// Given a ListingNotes, Compile() also notes for an editor (listing_notes.h)
// what it reads otherwise than it looks: lines read in pieces, tagged lines
// without ": ", spaces or tabs at the ends of a value, lines that end with
// CR alone; and the error that stopped it, at the editor's line, in plain
// words. Noting costs nothing on lines that need no note. With
// `past_errors`, compiling goes on after an error, to note every one: the
// lines up to the next that opens a directory (or an entry, after a
// record's lines) are passed over, and the result is the first error's.
//
// Given KeptDirectories (kept_directories.h), Compile() asks it for each
// directory by the name its "D:" line gives; a directory it gets is written
// with the listing's name and fields (a field the listing shows unchanged
// keeps its old bytes) and the kept password and entry collection, as they
// stand. Two more errors then: an entry line in a kept directory
// (kKeptEntry: its entries are not in the listing, and cannot be added
// there), and a directory that the listing marks as protected
// (kProtectedMark) for which none is kept (kProtectedRenamed: at its "D:"
// line).
#ifndef KV_PHONEBOOK_COMPILE_H_
#define KV_PHONEBOOK_COMPILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/charset/name_display.h"
#include "common/io/byte_io.h"
#include "phonebook/kept_directories.h"
#include "phonebook/listing_notes.h"

namespace kv::phonebook {

inline constexpr std::string_view kNeedDirectory = "First characters must be 'D:'";
inline constexpr std::string_view kNeedDirectoryOrEntry = "First characters must be 'D:' or 'N:'";
inline constexpr std::string_view kTooManyEntries = "Too many entries";
inline constexpr std::string_view kTooManyDirectories = "Too many directories";
inline constexpr std::string_view kKeptEntry = "Entry in a password-protected directory";
inline constexpr std::string_view kProtectedRenamed = "Password-protected directory renamed";

// The most records a collection can hold: its count is a signed 16-bit word.
inline constexpr int kMaxCollectionCount = 32767;

struct CompileResult {
  enum class Status {
    kOk,
    kBadListing,  // the listing breaks the rules above (see problem, line)
    kReadFailed,  // reading the listing failed (see error)
  };
  Status status = Status::kOk;
  int directories = 0;       // for kOk: the directories written
  std::string_view problem;  // for kBadListing: one of the k... texts above
  std::uint64_t line = 0;    // for kBadListing: the line counter at the error
  int error = 0;             // for kReadFailed: the errno
};

// Reads the whole listing from `listing` and writes the phone book to
// `phonebook`. On `console` it writes ">name " as each directory is written
// and "[count]" with a line end once its entries are all there; the caller
// prints the closing line, or the error (an error after ">name " belongs on
// that same console line). Names go to the console through `names`, and
// into notes through `note_names` (default: `names`). On a failed result
// the phone book is incomplete and must be thrown away.
[[nodiscard]] CompileResult Compile(ByteReader& listing, SeekableSink& phonebook, ByteSink& console,
                                    const NameDisplay& names = NamesAsTheyAre(),
                                    ListingNotes* notes = nullptr, bool past_errors = false,
                                    const NameDisplay* note_names = nullptr,
                                    KeptDirectories* kept = nullptr);

// "Error in line N: problem" for a kBadListing result, without a line end.
std::string CompileErrorText(const CompileResult& result);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_COMPILE_H_
