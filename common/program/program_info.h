// --help and --version, the same way in all three programs: as the first
// and only argument, each prints its text on standard output and the
// program stops with status 0. Any other command line is left to the
// program as it always was.
#ifndef KV_COMMON_PROGRAM_PROGRAM_INFO_H_
#define KV_COMMON_PROGRAM_PROGRAM_INFO_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/platform/console.h"

namespace kv {

// The program's own version, as its banner shows it, then the package's:
// "mapforge 1.0 (Korvane tools 1.1)", and the licence line, each ending in
// LF.
std::string VersionText(std::string_view program, std::string_view program_version);

// When the command line is `program --help` or `program --version`, prints
// `help` and the line that says where the manual is, or VersionText(), to
// `out` and returns the exit status: 0, or 1 when
// standard output cannot take it (the reason on standard error). Otherwise
// returns nullopt and prints nothing.
std::optional<int> HandleInfoOption(int argc, const char* const* argv, std::string_view program,
                                    std::string_view program_version, std::string_view help,
                                    Console& out);

}  // namespace kv

#endif  // KV_COMMON_PROGRAM_PROGRAM_INFO_H_
