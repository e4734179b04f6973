// Mapforge's second road: an XLT table built from two character sets
// (table_builder.h) instead of read from an XLAT file.
//
//   mapforge --from=NAME --to=NAME [--unmapped=POLICY] [OUT]
//
// POLICY is lookalike (the default), reversible, subst=XX (XX one byte in
// hexadecimal) or fail. OUT defaults to "win" + the code page of --to +
// ".xlt" when --from is a Windows code page (1250 to 1258) and --to has a
// number, as the XLAT file of that pair would be named; otherwise it must be
// given. A refused command line, an unknown name and a table that cannot be
// built exit with status 1 and say why on standard error; nothing is
// written.
#ifndef KV_XLT_MAPFORGE_SETS_H_
#define KV_XLT_MAPFORGE_SETS_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/output/backup.h"
#include "common/platform/console.h"
#include "xlt/table_builder.h"

namespace kv::xlt {

// Whether the command line asks for a table from character sets: one of its
// arguments begins with --from=, --to= or --unmapped=. Any other command line
// is an XLAT file's, as it always was.
bool AsksForCharacterSets(int argc, const char* const* argv);

struct SetsRequest {
  SetOptions sets;
  Policy policy;
  std::optional<std::string> output;
};

// What is wrong with an argument that begins with '-' but is none of the
// options: "unknown option '-h'", or "option '--from' needs '=NAME'".
std::string OptionFault(std::string_view argument);

// The request of the command line, or nullopt with `problem` saying why not.
std::optional<SetsRequest> ParseSetsRequest(int argc, const char* const* argv,
                                            std::string& problem);

// "win866.xlt" for CP1251 to CP866; nullopt where no such name fits.
std::optional<std::string> DefaultTableName(const CharacterSet& from, const CharacterSet& to);

// The road between Mapforge's banner and its closing line: prints
// "Creating OUT file." and the report line on `console`, the codes that are
// not exact on standard error, and returns the exit status; ends the process
// on a failed file operation.
// `backup` says how the table it replaces is kept (backup.h).
int RunMapforgeSets(int argc, const char* const* argv, const BackupPolicy& backup,
                    Console& console);

}  // namespace kv::xlt

#endif  // KV_XLT_MAPFORGE_SETS_H_
