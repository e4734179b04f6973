// Bookvert's contact conversions as runs: --export=FORMAT reads a phone
// book and writes vCard or CSV, --import=FORMAT reads vCard or CSV and
// writes a listing. The shared run in bookvert_run.cc opens the files,
// prints the banner and the "Exporting"/"Importing" line, commits the
// output and reports what these return.
#ifndef KV_PHONEBOOK_CONTACT_RUN_H_
#define KV_PHONEBOOK_CONTACT_RUN_H_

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

// "vcard", "vcard4", "csv", "csv-google", "csv-outlook"; nullopt otherwise.
std::optional<ExportFormat> ParseExportFormat(std::string_view name);
// "vcard", "csv"; nullopt otherwise.
std::optional<ImportFormat> ParseImportFormat(std::string_view name);

// The phone book's name with its extension (if any) replaced by .vcf or
// .csv: kv.phn gives kv.vcf.
std::string DefaultExportName(std::string_view phonebook, ExportFormat format);

// Writes the contacts of the phone book `input` (texts in `code_page`).
Outcome ExportRun(ByteSource& input, ByteSink& output, ExportFormat format, int code_page);

// Writes the listing of the contacts in `input`, in the code page or in the
// character set `charset` names. `input_name` is for the warnings.
Outcome ImportRun(ByteSource& input, ByteSink& output, ImportFormat format,
                  const ListingCharset& charset, const ProgramId& program,
                  std::string_view input_name);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CONTACT_RUN_H_
