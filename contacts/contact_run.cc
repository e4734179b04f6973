/*
 * Runs the export and the import between byte streams and turns their results into an Outcome with
 * a summary line, notes and warnings. ExportRun opens a converter from the code page to UTF-8,
 * calls ExportContacts and maps each failed status to a message. ImportRun reads the whole input,
 * opens UTF-8 to the code page and, when the listing has a named character set, routes the listing
 * through a ConvertingSink. Afterwards it prefixes each note with the input name and line, then
 * reports the first error, a problem of the converting sink, or a summary with warnings.
 */
#include "contacts/contact_run.h"

#include <memory>
#include <new>
#include <utility>

#include "common/charset/charset_stream.h"

namespace kv::phonebook {
namespace {

// The converters a contact run needs: UTF-8 to and from the code page, and
// the listing's character set. A code page or set given on the command line
// was checked at start (CharsetCheck), and the default code page 866 has
// UTF-8 on every system built for, so one that cannot be had now means that
// memory ran out (iconv_open then fails without saying so): the program's
// main reports that.
CharsetConverter& Needed(const std::unique_ptr<CharsetConverter>& converter) {
  // A missing converter is reported as an allocation failure by throwing std::bad_alloc.
  if (!converter) throw std::bad_alloc();
  return *converter;
}

// "1 card", "2 cards".
std::string Count(std::uint64_t count, std::string_view one, std::string_view many) {
  // Example: Count(1, "card", "cards") gives "1 card", Count(0, ...) gives "0 cards".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string ExportSummary(const ExportResult& result, ExportFormat format) {
  std::string summary = "End of export: " +
                        (IsVcard(format) ? Count(result.written, "card", "cards")
                                         : Count(result.written, "row", "rows")) +
                        " written";
  // Example: 2 cards and one protected directory of 3 entries give "End of export: 2 cards
  // written; left out: 3 entries in 1 password-protected directory".
  std::vector<std::string> left_out;
  if (result.protected_directories > 0) {
    left_out.push_back(Count(result.protected_entries, "entry", "entries") + " in " +
                       Count(static_cast<std::uint64_t>(result.protected_directories),
                             "password-protected directory", "password-protected directories"));
  }
  // Not for the native CSV layout, which has a row for every directory, so no directory is left
  // out there.
  if (format != ExportFormat::kCsv && result.directories_without_entries > 0) {
    left_out.push_back(Count(static_cast<std::uint64_t>(result.directories_without_entries),
                             "directory without entries", "directories without entries"));
  }
  for (std::size_t i = 0; i < left_out.size(); ++i) {
    summary += (i == 0 ? "; left out: " : ", ") + left_out[i];
  }
  return summary;
}

// What of bookvert's own cards was taken as changed by another program:
// "; taken as changed elsewhere: 1 note, 2 names, 1 card in another group".
std::string EditedText(const ImportResult& result) {
  std::vector<std::string> parts;
  if (result.edited_notes > 0) parts.push_back(Count(result.edited_notes, "note", "notes"));
  if (result.edited_names > 0) parts.push_back(Count(result.edited_names, "name", "names"));
  if (result.moved > 0) {
    parts.push_back(Count(result.moved, "card", "cards") + " in another group");
  }
  std::string text;
  for (const std::string& part : parts) {
    // With no parts the text stays empty and the summary gets nothing.
    text += (text.empty() ? "; taken as changed elsewhere: " : ", ") + part;
  }
  return text;
}

// `name` with its extension (if any) replaced by `extension`.
std::string WithExtension(std::string_view name, std::string_view extension) {
  // base is the offset just after the last '/', '\\' or ':', or 0 when there is none.
  const std::size_t base = name.find_last_of("/\\:") + 1;  // npos + 1 is 0
  const std::size_t dot = name.rfind('.');
  // The dot must lie after base, so a dot in a directory name or a leading dot is not an
  // extension: ".profile" gives ".profile.lst" and "a.b/kv" gives "a.b/kv.lst".
  if (dot != std::string_view::npos && dot > base) name = name.substr(0, dot);
  return std::string(name) + std::string(extension);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only ASCII letters change; other bytes, such as those of UTF-8 letters, are left as they
    // are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::optional<ExportFormat> ParseExportFormat(std::string_view given) {
  const std::string name = Lower(given);
  if (name == "vcard") return ExportFormat::kVcard3;
  if (name == "vcard4") return ExportFormat::kVcard4;
  if (name == "csv") return ExportFormat::kCsv;
  if (name == "csv-google") return ExportFormat::kCsvGoogle;
  if (name == "csv-outlook") return ExportFormat::kCsvOutlook;
  return std::nullopt;
}

std::optional<ImportFormat> ParseImportFormat(std::string_view given) {
  const std::string name = Lower(given);
  if (name == "vcard") return ImportFormat::kVcard;
  if (name == "csv") return ImportFormat::kCsv;
  return std::nullopt;
}

std::string DefaultExportName(std::string_view phonebook, ExportFormat format) {
  switch (format) {
    case ExportFormat::kVcard3:
      return WithExtension(phonebook, ".vcf");
    case ExportFormat::kVcard4:
      return WithExtension(phonebook, ".v4.vcf");
    case ExportFormat::kCsv:
      return WithExtension(phonebook, ".csv");
    case ExportFormat::kCsvGoogle:
      return WithExtension(phonebook, ".google.csv");
    case ExportFormat::kCsvOutlook:
      return WithExtension(phonebook, ".outlook.csv");
  }
  // Reached only for a value that is none of the enumerators.
  return WithExtension(phonebook, ".csv");
}

std::string DefaultImportName(std::string_view input) { return WithExtension(input, ".lst"); }

Outcome ExportRun(ByteSource& input, ByteSink& output, ExportFormat format, int code_page) {
  std::unique_ptr<CharsetConverter> to_utf8 = OpenFromCodePage(code_page, "UTF-8");
  ByteReader reader(input);
  // Needed throws before ExportContacts runs when no converter could be opened.
  const ExportResult result = ExportContacts(reader, output, format, Needed(to_utf8));
  switch (result.status) {
    case ExportResult::Status::kOk:
      break;
    case ExportResult::Status::kTruncated:
      // For kTruncated, bytes_read holds the input's size.
      return BadInput("Error at byte " + std::to_string(result.bytes_read) +
                      ": unexpected end of phonebook");
    case ExportResult::Status::kReadFailed:
      return ReadFailed(result.error);
    case ExportResult::Status::kUnconvertible:
      return BadInput("Error at byte " + std::to_string(result.problem_at) + ": " +
                      HexBytesText(result.problem.bytes) + " in a text of this record " +
                      (result.problem.bytes.size() == 1 ? "is" : "are") +
                      " no character of code page " + std::to_string(code_page));
  }
  return Converted(ExportSummary(result, format));
}

Outcome ImportRun(ByteSource& input, ByteSink& output, const ImportOptions& options,
                  ImportCounts* counts) {
  const ListingCharset& charset = options.charset;
  std::unique_ptr<CharsetConverter> to_code_page = OpenToCodePage("UTF-8", charset.code_page);
  std::unique_ptr<CharsetConverter> to_listing;
  std::unique_ptr<ConvertingSink> converting;
  ByteSink* listing = &output;
  // With a named listing character set, the listing is converted from the code page into it on the
  // way out; otherwise the code page bytes go straight to `output`.
  if (charset.name) {
    to_listing = OpenFromCodePage(charset.code_page, *charset.name);
    converting = std::make_unique<ConvertingSink>(output, Needed(to_listing));
    listing = converting.get();
  }
  std::string text;
  // A nonzero error from ReadAll ends the run before anything is written.
  if (int error = ReadAll(input, text)) return ReadFailed(error);
  // ImportTarget holds a string_view to this name, so it is kept in a local that lives to the end
  // of the function.
  const std::string charset_name = charset.name.value_or("");  // outlives the view to it
  const ImportTarget target = {
      Needed(to_code_page), charset.code_page,          options.program,
      charset_name,         options.replace_unmappable, options.input_charset};
  const ImportResult result = ImportContacts(text, options.format, target, *listing);
  // The input is not needed once the listing has been written.
  text = std::string();
  // Finish runs before problem() is read below, so what Finish converts is checked too.
  if (converting) converting->Finish();
  ImportCounts ignored;
  // Pointing at a local when no counts are given lets the code below write through `counts`
  // without null checks.
  if (counts == nullptr) counts = &ignored;
  *counts = {result.errors, result.warnings};
  const std::string name(options.input_name);
  std::vector<std::string> notes;
  for (const ImportNote& note : result.notes) {
    notes.push_back(name + ":" + std::to_string(note.line) +
                    (note.error ? ": error: " : ": warning: ") + note.text);
  }
  if (result.dropped > 0) {
    notes.push_back(name + ": " + Count(result.dropped, "more problem", "more problems") +
                    " not shown");
  }
  // The first error ends the run as BadInput, keeping every note.
  if (result.error) {
    Outcome bad =
        BadInput("Error in line " + std::to_string(result.error->line) + ": " + result.error->text);
    bad.notes = std::move(notes);
    return bad;
  }
  if (converting && converting->problem().kind != CharsetProblem::Kind::kNone) {
    // This problem is one ImportContacts did not see, so the error count is raised here.
    ++counts->errors;
    return BadInput(
        DecompileProblemText(converting->problem(), converting->problem_line(), charset));
  }
  Outcome outcome =
      Converted("End of import: " + Count(result.entries, "entry", "entries") + " in " +
                Count(result.directories, "directory", "directories") + EditedText(result));
  outcome.notes = std::move(notes);
  if (result.left_out > 0) {
    outcome.warnings.push_back(name + ": " + Count(result.left_out, "value", "values") +
                               " that a phone book cannot hold left out (further numbers, "
                               "e-mail, addresses, photos, further groups and the like)");
  }
  if (result.line_breaks > 0) {
    outcome.warnings.push_back(name + ": " +
                               Count(result.line_breaks, "line break", "line breaks") +
                               " in notes written as spaces (a listing line holds none)");
  }
  // Adds these summary warnings to the import's own warning count.
  counts->warnings += outcome.warnings.size();
  return outcome;
}

}  // namespace kv::phonebook
