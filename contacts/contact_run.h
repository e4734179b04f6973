// Bookvert's contact conversions as runs: --export=FORMAT reads a phone
// book and writes vCard or CSV, --import=FORMAT reads vCard or CSV and
// writes a listing. The shared run in bookvert_run.cc opens the files,
// prints the banner and the "Exporting"/"Importing" line, commits the
// output and reports what these return.
#ifndef KV_PHONEBOOK_CONTACT_RUN_H_
#define KV_PHONEBOOK_CONTACT_RUN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "contacts/contact_export.h"
#include "contacts/contact_import.h"
#include "phonebook/bookvert_outcome.h"
#include "phonebook/decompile.h"
#include "phonebook/listing_charset.h"

namespace kv::phonebook {

// "vcard", "vcard4", "csv", "csv-google", "csv-outlook", in any letter
// case; nullopt otherwise.
std::optional<ExportFormat> ParseExportFormat(std::string_view name);
// "vcard", "csv"; nullopt otherwise.
std::optional<ImportFormat> ParseImportFormat(std::string_view name);

// The phone book's name with its extension (if any) replaced by one that
// names the layout: kv.phn gives kv.vcf, kv.v4.vcf, kv.csv, kv.google.csv
// or kv.outlook.csv.
std::string DefaultExportName(std::string_view phonebook, ExportFormat format);

// Writes the contacts of the phone book `input` (texts in `code_page`).
Outcome ExportRun(ByteSource& input, ByteSink& output, ExportFormat format, int code_page);

// The input's name with .lst in place of its extension: contacts.vcf
// gives contacts.lst.
std::string DefaultImportName(std::string_view input);

struct ImportCounts {
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
};

struct ImportOptions {
  ImportFormat format;
  const ListingCharset& charset;  // the listing's
  const ProgramId& program;
  std::string_view input_name;  // for the messages
  bool replace_unmappable = false;
  std::string_view input_charset;  // or "" (UTF-8)
};

// Writes the listing of the contacts in `input`, in the code page or in the
// character set `charset` names. Every problem is in the notes; on an
// error the outcome is kBadInput with the first.
// `counts`, when given, gets the count of errors and warnings.
Outcome ImportRun(ByteSource& input, ByteSink& output, const ImportOptions& options,
                  ImportCounts* counts = nullptr);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CONTACT_RUN_H_
