#include "phonebook/bookvert_report.h"

#include <unistd.h>

#include "common/charset/charset_stream.h"
#include "common/io/dos_text.h"
#include "common/platform/platform.h"
#include "common/program/diagnostics.h"
#include "phonebook/bookvert_run.h"
#include "phonebook/listing_reader.h"

namespace kv::phonebook {

void Reason(Console& console, std::string_view name, int error) {
  console.BreakLineFor(STDERR_FILENO);
  PrintReason(kCommand, name, error);
}

int ConsoleFailed(Console& console) {
  Console error_stream(STDERR_FILENO);
  DosTextWriter(error_stream).Line("Error writing " + console.name());
  (void)error_stream.Flush();
  PrintReason(kCommand, console.name(), console.error());
  return kExitWriteFailed;
}

int CantOpen(Console& console, const std::string& name, int error) {
  DosTextWriter(console).Write("Can't open " + DisplayName(name, console.fd()));
  Reason(console, name, error);
  return kExitCantOpen;
}

// The size of an input for its progress: none for a stream.
std::optional<std::uint64_t> SizeOf(const InputFile& input) {
  if (!input.sized()) return std::nullopt;
  return input.size();
}

// A file name in a warning, as the reason lines show names (on Windows in
// the console's code page, like the report lines).
std::string WarningName(const std::string& name) { return DisplayName(name, STDERR_FILENO); }

void WarnIfListing(ByteReader& reader, const Options& options, Console& console) {
  const std::uint8_t* bytes = nullptr;
  const std::size_t count = reader.BufferedAtLeast(ByteReader::kMinBufferSize, bytes);
  if (!BeginsLikeListing({reinterpret_cast<const char*>(bytes), count})) return;
  console.BreakLineFor(STDERR_FILENO);
  PrintWarning(kCommand, WarningName(options.input) +
                             " looks like a listing, not a phone book; to compile it, add -R");
}

void WarnIfPhonebook(std::string_view start, const Options& options, Console& console) {
  if (!BeginsLikePhonebook(start)) return;
  console.BreakLineFor(STDERR_FILENO);
  PrintWarning(kCommand, WarningName(options.input) +
                             " looks like a phone book, not a listing; to decompile it, drop -R");
}

// The character set a listing is read in: the one --charset names, else
// the one its header names (FindCharsetLine), else none. Returns why the
// listing is refused, or "": its header names another set than --charset,
// or one that cannot be converted.
std::string ListingCharsetFor(std::string_view start, const Options& options,
                              ListingCharset& charset) {
  charset = options.charset;
  std::optional<NamedCharset> named = FindCharsetLine(start);
  if (!named) return "";
  const std::string where = DisplayName(options.input, STDERR_FILENO) + ":" +
                            std::to_string(named->line) +
                            ": error: the listing names its character set " + named->name;
  if (charset.name) {
    if (FoldedCharsetName(*charset.name) == FoldedCharsetName(named->name)) return "";
    return where + ", not " + *charset.name +
           ": compile it without --charset, or with --charset=" + named->name;
  }
  charset.name = named->name;
  if (CharsetCheck(charset).empty()) return "";
  return where + ", which is unknown, or none that code page " + std::to_string(charset.code_page) +
         " converts to (" + KnownCharsetsHint() + ")";
}

// The warning for a listing read as code-page bytes that looks like UTF-8.
std::string LooksLikeUtf8Text(const Options& options) {
  return "looks like UTF-8, and is read as code page " + std::to_string(options.charset.code_page) +
         " bytes; if it is UTF-8, compile it with --charset=UTF-8";
}

ImportOptions ImportOptionsOf(const Options& options, const std::string& input_name) {
  return {*options.import_format, options.charset, kProgram, input_name, options.replace_unmappable,
          // A view of the option itself (value_or would give a temporary).
          options.input_charset ? std::string_view(*options.input_charset) : std::string_view()};
}

}  // namespace kv::phonebook
