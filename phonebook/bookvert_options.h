// Bookvert's command line, read into Options: the files, the direction,
// the character sets, --check, --export and --import. --backup and --suffix
// are taken out before (backup_option.h); --help and --version stand alone
// (program_info.h).
#ifndef KV_PHONEBOOK_BOOKVERT_OPTIONS_H_
#define KV_PHONEBOOK_BOOKVERT_OPTIONS_H_

#include <optional>
#include <string>

#include "common/program/backup_option.h"
#include "contacts/contact_export.h"
#include "contacts/contact_import.h"
#include "phonebook/listing_charset.h"

namespace kv::phonebook {

struct Options {
  std::string input;
  std::optional<std::string> output;
  bool reverse = false;
  bool check = false;  // --check: read INFILE, note every problem, write nothing
  bool edit = false;   // --edit: the phone book `input` (or kv.phn) in the user's editor
  ListingCharset charset;
  std::optional<ExportFormat> export_format;  // --export=FORMAT
  std::optional<ImportFormat> import_format;  // --import=FORMAT
  std::optional<std::string> input_charset;   // --input-charset=NAME (with --import)
  bool replace_unmappable = false;            // --replace-unmappable (with --import)
  BackupRequest backup;  // --backup, --suffix: kept apart from the rest (backup_option.h)
};

// Reads the arguments (argv[1] to argv[argc - 1]); nullopt calls for the
// usage text, and `fault` (if given) gets what is wrong, for standard error
// ("unknown option '-c'").
std::optional<Options> ParseArguments(int argc, const char* const* argv,
                                      std::string* fault = nullptr);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_BOOKVERT_OPTIONS_H_
