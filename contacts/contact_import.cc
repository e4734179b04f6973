/*
 * Turns a vCard or CSV text into a listing whose values are in the phone book's code page.
 * ImportContacts first decides whether the input must be converted to UTF-8 as a whole (UTF-16, or
 * CSV in a named character set) and does so with InputAsUtf8. It then hands the text to the vCard
 * or CSV reader, which fills an ImportedBook and its notes. ListingOfBook writes the header and
 * each directory and entry as tagged lines, converting and checking every value and noting errors
 * and warnings with the input's line. The book's notes and counts are then copied into the
 * ImportResult.
 */
#include "contacts/contact_import.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/charset/compose.h"
#include "common/io/byte_scan.h"
#include "contacts/csv_reader.h"
#include "contacts/vcard_reader.h"
#include "phonebook/compile.h"
#include "phonebook/listing_charset.h"
#include "phonebook/listing_writer.h"

namespace kv::phonebook {
namespace {

// Picks one to four bytes by the code point's range: the lead byte carries the high bits, each
// following byte six more. Example: U+00E9 is below 0x800, so 0xC0|(0xE9>>6) gives 0xC3 and
// 0x80|(0xE9&0x3F) gives 0xA9.
void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// What stands for a character that the code page lacks: a look-alike, in
// UTF-8, or "" when there is none.
std::string LookAlike(char32_t code_point) {
  struct Range {
    char32_t first, last;
    const char* text;
  };
  static constexpr Range kLookAlikes[] = {
      {0x2018, 0x201B, "'"},        {0x2032, 0x2032, "'"},        {0x201C, 0x201F, "\""},
      {0x2033, 0x2033, "\""},       {0x00AB, 0x00AB, "\""},       {0x00BB, 0x00BB, "\""},
      {0x2039, 0x203A, "'"},        {0x2010, 0x2015, "-"},        {0x2212, 0x2212, "-"},
      {0x00AD, 0x00AD, "-"},        {0x2026, 0x2026, "..."},      {0x00A0, 0x00A0, " "},
      {0x2000, 0x200A, " "},        {0x202F, 0x202F, " "},        {0x2022, 0x2022, "*"},
      {0x00B7, 0x00B7, "."},        {0x2116, 0x2116, "No"},       {0x00DF, 0x00DF, "ss"},
      {0x00C6, 0x00C6, "AE"},       {0x00E6, 0x00E6, "ae"},       {0x0152, 0x0152, "OE"},
      {0x0153, 0x0153, "oe"},       {0x00D8, 0x00D8, "O"},        {0x00F8, 0x00F8, "o"},
      {0x0141, 0x0141, "L"},        {0x0142, 0x0142, "l"},        {0x0110, 0x0110, "D"},
      {0x0111, 0x0111, "d"},        {0x0406, 0x0406, "I"},        {0x0456, 0x0456, "i"},
      {0x0490, 0x0490, "\xD0\x93"}, {0x0491, 0x0491, "\xD0\xB3"},
  };
  // The ranges are searched in table order, and the first one holding the code point gives the
  // text.
  for (const Range& range : kLookAlikes) {
    if (code_point >= range.first && code_point <= range.last) return range.text;
  }
  std::string letter;
  // Without a range, a nonzero BaseLetter result stands for the character; zero leaves `letter`
  // empty, which Convert turns into '?'.
  if (const char32_t base = BaseLetter(code_point)) AppendUtf8(base, letter);
  return letter;
}

// The listing line number limit: a directory holds kMaxCollectionCount
// entries with its Sub-Dir entry, a book as many directories.
constexpr std::size_t kMaxImportedEntries = kMaxCollectionCount - 1;
// The readers keep one entry beyond the limit, so the entry at index kMaxImportedEntries exists
// and its input line can be named in the error.
constexpr std::size_t kMaxImportedDirectories = kMaxCollectionCount;
static_assert(kMaxKeptEntries == kMaxImportedEntries + 1,
              "the entry too many is kept, for its line");

// Converts the listing's values, checking each, and writes the listing.
class ListingOfBook {
 public:
  // The target and the notes are held by reference and must outlive this object.
  ListingOfBook(const ImportTarget& target, ImportNotes& notes, ByteSink& sink)
      : target_(target), notes_(notes), listing_(sink) {}

  void Write(const ImportedBook& book) {
    listing_.Header(ListingWriter::Origin::kImported, target_.program.name, target_.program.version,
                    target_.charset);
    for (std::size_t i = 0; i < book.directories.size(); ++i) {
      const ImportedDirectory& directory = book.directories[i];
      // The error is noted once, at the first directory past the limit; that directory and later
      // ones are still written, so their values are checked too.
      if (i == kMaxImportedDirectories) {
        // A directory without a name line takes the line of its first entry, or 0 when it has no
        // entries.
        notes_.Error(directory.name.line ? directory.name.line : FirstLine(directory),
                     "one directory too many: a phone book holds at most " +
                         std::to_string(kMaxImportedDirectories) + " directories");
      }
      Directory(directory);
    }
    listing_.Line("; [End of imported contacts]");
    // ImportRun finishes its converting sink only after this returns, so everything must have
    // reached the sink by now.
    listing_.Flush();
  }

 private:
  static std::uint64_t FirstLine(const ImportedDirectory& directory) {
    return directory.entries.empty() ? 0 : directory.entries.front().line;
  }

  void Directory(const ImportedDirectory& directory) {
    // A D line always, 1 and 2 lines only when non-empty, between separators; then a blank line,
    // each entry's lines with a blank line after each, and a closing blank line.
    listing_.Separator();
    Value('D', directory.name, true);
    Value('1', directory.field1, false);
    Value('2', directory.field2, false);
    listing_.Separator();
    listing_.Line();
    for (std::size_t i = 0; i < directory.entries.size(); ++i) {
      const ImportedEntry& entry = directory.entries[i];
      // As with directories, one error at the first entry past the limit; the message names
      // kMaxCollectionCount because the Sub-Dir entry counts toward it.
      if (i == kMaxImportedEntries) {
        notes_.Error(entry.line, "one entry too many for directory '" + Shown(directory.name.text) +
                                     "': a directory holds at most " +
                                     std::to_string(kMaxCollectionCount) +
                                     " entries, the Sub-Dir entry included");
      }
      Value('N', entry.name, true);
      Value('T', entry.t_field, true);
      Value('1', entry.field1, false);
      Value('2', entry.field2, false);
      listing_.Line();
    }
    listing_.Line();
  }

  // A tagged line (left out when empty unless `always`).
  void Value(char tag, const ImportedText& value, bool always) {
    // Empty 1 and 2 values give no line; D, N and T are written even when empty.
    if (value.text.empty() && !always) return;
    std::string converted;
    if (!Convert(value, converted)) return;
    // The limit is checked on the converted bytes, since the byte count in the code page can
    // differ from the UTF-8 one.
    if (converted.size() > kMaxImportedValue) {
      notes_.Error(value.line, What(value) + " is " + std::to_string(converted.size()) +
                                   " bytes long in code page " + std::to_string(target_.code_page) +
                                   "; a listing holds at most " +
                                   std::to_string(kMaxImportedValue));
      return;
    }
    // The view is built with length 4 so that the zero byte belongs to the set instead of ending
    // the literal.
    const std::size_t bad = converted.find_first_of(std::string_view("\r\n\0\x1A", 4));
    if (bad != std::string::npos) {
      notes_.Error(value.line, What(value) + " holds " +
                                   (converted[bad] == '\r' || converted[bad] == '\n'
                                        ? std::string("a line break")
                                        : "the byte " + HexBytesText(converted.substr(bad, 1))) +
                                   ", which a listing cannot hold");
      return;
    }
    // The writer may read a whole scan block past a value's end.
    std::memcpy(padded_, converted.data(), converted.size());
    listing_.Tagged(tag, std::string_view(padded_, converted.size()));
  }

  // The value in the code page; false (an error noted) when it cannot be.
  // With `replace_unmappable` each character the code page lacks is
  // replaced by its look-alike, or '?', each a warning.
  bool Convert(const ImportedText& value, std::string& converted) {
    // Letters some systems save decomposed (и and U+0306) become the
    // code page's (й), as in a UTF-8 listing.
    std::string composed;
    // Only when MayCompose says so; otherwise `composed` stays empty and the text is converted as
    // given.
    if (MayCompose(value.text)) ComposeUtf8(value.text, composed);
    std::string_view rest = composed.empty() ? value.text : composed;
    // Each pass converts what it can of `rest`; the loop ends when all of it converts or on an
    // error. Example with replacing on: "a’b" converts "a" (used is 1) and stops at U+2019, whose
    // three bytes are skipped after "'" is appended; the next pass converts "b" and returns true.
    while (true) {
      CharsetProblem problem;
      const std::size_t used =
          target_.to_code_page.Convert(rest, /*at_end=*/true, converted, problem);
      if (used == rest.size() && problem.kind == CharsetProblem::Kind::kNone) return true;
      // Any other problem, replacing turned off, or a problem without bytes (nothing to skip past)
      // fails the whole value.
      if (problem.kind != CharsetProblem::Kind::kUnmappable || !target_.replace_unmappable ||
          problem.bytes.empty()) {
        notes_.Error(value.line, What(value) + ": " +
                                     CompileProblemText(problem, {"UTF-8", target_.code_page}));
        return false;
      }
      std::string replacement = LookAlike(problem.code_point);
      CharsetProblem ignored;
      const std::size_t before = converted.size();
      // The look-alike may itself be missing from the code page; then what its conversion appended
      // is cut back to `before` and '?' is written instead.
      if (replacement.empty() ||
          target_.to_code_page.Convert(replacement, true, converted, ignored) !=
              replacement.size() ||
          ignored.kind != CharsetProblem::Kind::kNone) {
        converted.resize(before);
        replacement = "?";
        converted += '?';
      }
      notes_.Warning(value.line, What(value) + ": character " + CodePointText(problem.code_point) +
                                     " (bytes " + HexBytesText(problem.bytes) +
                                     ") is not in code page " + std::to_string(target_.code_page) +
                                     "; written as '" + replacement + "'");
      // Skips the converted prefix and the unmappable character's bytes.
      rest.remove_prefix(used + problem.bytes.size());
    }
  }

  static std::string What(const ImportedText& value) {
    return value.what.empty() ? std::string("a value") : std::string(value.what);
  }

  const ImportTarget& target_;
  ImportNotes& notes_;
  ListingWriter listing_;
  // Reused by every Value call; only the current value's first size() bytes are passed on.
  char padded_[kMaxImportedValue + kScanBlock] = {};
};

// The line of byte `offset` of `text`.
std::uint64_t LineAt(std::string_view text, std::size_t offset) {
  // Lines count from 1; an offset past the end counts every line break in the text.
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
  }
  return line;
}

// UTF-16 text (after its byte-order mark) as UTF-8; false at a unit that
// makes no character (its offset in `bad`).
bool Utf16ToUtf8(std::string_view text, bool big_endian, std::string& out, std::size_t& bad) {
  out.reserve(text.size());
  const auto unit = [&](std::size_t at) -> char32_t {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    return big_endian ? static_cast<char32_t>(byte(at) << 8 | byte(at + 1))
                      : static_cast<char32_t>(byte(at + 1) << 8 | byte(at));
  };
  for (std::size_t at = 0; at < text.size(); at += 2) {
    // Set before each check, so a false return names the failing unit: a lone trailing byte, a low
    // surrogate first, or a high surrogate without a following low one.
    bad = at;
    if (at + 1 >= text.size()) return false;
    char32_t code_point = unit(at);
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) return false;
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      if (at + 3 >= text.size()) return false;
      const char32_t low = unit(at + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    AppendUtf8(code_point, out);
  }
  return true;
}

// The input as UTF-8. Returns false (an error noted) when it cannot be.
bool InputAsUtf8(std::string_view input, std::string_view charset, std::string& utf8,
                 ImportNotes& notes) {
  // The byte-order mark sets the byte order: FF FE little-endian, FE FF big-endian.
  const bool little = input.substr(0, 2) == "\xFF\xFE";
  if (little || input.substr(0, 2) == "\xFE\xFF") {
    std::size_t bad = 0;
    if (Utf16ToUtf8(input.substr(2), !little, utf8, bad)) return true;
    // The line is counted in the UTF-8 made before the bad unit; up to four bytes from that unit
    // are shown.
    notes.Error(LineAt(utf8, utf8.size()),
                "bytes " + HexBytesText(input.substr(2 + bad, 4)) + " are not valid UTF-16");
    return false;
  }
  std::unique_ptr<CharsetConverter> converter = OpenCharsets(charset, "UTF-8");
  if (!converter) {
    notes.Error(1, "unknown input character set " + Shown(charset));
    return false;
  }
  CharsetProblem problem;
  const std::size_t used = converter->Convert(input, /*at_end=*/true, utf8, problem);
  if (used == input.size() && problem.kind == CharsetProblem::Kind::kNone) return true;
  // The line of the first byte the converter did not take.
  notes.Error(LineAt(input, used),
              "bytes " + HexBytesText(problem.bytes) + " are not valid " + Shown(charset));
  return false;
}

}  // namespace

ImportResult ImportContacts(std::string_view input, ImportFormat format, const ImportTarget& target,
                            ByteSink& listing) {
  ImportedBook book;
  std::string converted;
  // vCard values are decoded one by one (a CHARSET= of their own counts),
  // CSV as a whole.
  std::string_view default_charset = target.input_charset;
  // A name NamesUtf8 accepts is handled like "": the input is taken as UTF-8 unchanged.
  if (NamesUtf8(default_charset)) default_charset = "";
  const bool utf16 = input.substr(0, 2) == "\xFF\xFE" || input.substr(0, 2) == "\xFE\xFF";
  // A vCard in a named character set is not converted here; each value is decoded by ReadVcards
  // with that set as default.
  const bool whole = utf16 || (format == ImportFormat::kCsv && !default_charset.empty());
  // When whole conversion fails, no listing is written at all; only the error note reaches the
  // result.
  if (!whole || InputAsUtf8(input, default_charset, converted, book.notes)) {
    const std::string_view text = whole ? std::string_view(converted) : input;
    if (format == ImportFormat::kVcard) {
      // Text from UTF-16 is already UTF-8, so the vCard reader gets no default set.
      ReadVcards(text, utf16 ? "" : default_charset, book);
    } else {
      ReadCsv(text, book);
    }
    ListingOfBook(target, book.notes, listing).Write(book);
  }
  ImportResult result;
  result.dropped = book.notes.dropped();
  result.notes = book.notes.TakeInLineOrder();
  // The notes come in line order, so the first error found has the lowest line.
  for (const ImportNote& note : result.notes) {
    if (note.error) {
      result.error = ImportError{note.line, note.text};
      break;
    }
  }
  result.errors = book.notes.errors();
  result.warnings = book.notes.warnings();
  // Directories and entries beyond the limits that were not kept still count here.
  result.directories = book.directories.size() + book.directories_not_kept;
  for (const ImportedDirectory& directory : book.directories) {
    result.entries += directory.entries.size() + directory.entries_not_kept;
  }
  result.left_out = book.left_out;
  result.line_breaks = book.line_breaks;
  result.edited_notes = book.edited_notes;
  result.edited_names = book.edited_names;
  result.moved = book.moved;
  return result;
}

}  // namespace kv::phonebook
