/*
 * Answers --help and --version when either is the only argument. The text is written through the
 * Console given, and a failed flush is reported on standard error and turned into status 1.
 */
#include "common/program/program_info.h"

#include "common/platform/platform.h"
#include "common/program/diagnostics.h"
#include "common/program/version.h"

namespace kv {

std::string VersionText(std::string_view program, std::string_view program_version) {
  return std::string(program) + " " + std::string(program_version) + " (Korvane tools " +
         kPackageVersion + ")\n" + kLicenceLine + "\n";
}

std::optional<int> HandleInfoOption(int argc, const char* const* argv, std::string_view program,
                                    std::string_view program_version, std::string_view help,
                                    Console& out) {
  // With any other number of arguments, "prog --help x" included, the program reads its own
  // command line.
  if (argc != 2) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argument == "--help" || IsSystemHelpSwitch(argument)) {
    out.Write(help);
    out.Write("See " + ManualReference(program) + ".\n");
  } else if (argument == "--version") {
    out.Write(VersionText(program, program_version));
  } else {
    return std::nullopt;
  }
  // The flush is where a write failure, such as a full or closed standard output, comes out, so it
  // decides the status.
  if (int error = out.Flush()) {
    PrintReason(program, "standard output", error);
    return 1;
  }
  return 0;
}

}  // namespace kv
