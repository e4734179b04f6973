// Tabflip's reports on a table, which write no file:
//
//   tabflip --check INXLT
//   tabflip --dump INXLT [--from=NAME --to=NAME]
//
// --check prints on standard output what the reverse of INXLT would keep and
// lose (table_check.h) and exits with 0 when the reverse is exact, 1 when it
// is not. --dump prints one line per pair as the table is read: the code and
// its replacement in hexadecimal ("80 41"), and with the two character sets
// the characters they stand for, in the console's character set
// ("80 41  U+0402 Ђ -> U+0410 А"). A refused command line exits with 1 and
// says why on standard error; a failed file operation stops the run as in a
// reversal.
#ifndef KV_XLT_TABFLIP_REPORT_H_
#define KV_XLT_TABFLIP_REPORT_H_

#include "xlt/tabflip_run.h"

namespace kv::xlt {

// Whether the command line asks for a report: --check or --dump first, and
// at least one argument after it. Any other command line is a reversal's.
bool AsksForTableReport(int argc, const char* const* argv);

// Returns the exit status, or ends the process on a failed file operation.
int RunTabflipReport(int argc, const char* const* argv, const TabflipSetting& setting);

}  // namespace kv::xlt

#endif  // KV_XLT_TABFLIP_REPORT_H_
