// Running the bookvert executable in a scratch directory, and the texts it
// prints on every run, for the black-box tests of both directions and of its
// character sets.
#ifndef KV_TESTS_BOOKVERT_CLI_H_
#define KV_TESTS_BOOKVERT_CLI_H_

#include <string>
#include <vector>

#include "tests/phonebook_fixtures.h"
#include "tests/support/test_support.h"

namespace kv::test {

inline const std::string kBookvertBanner = "\r\n*** Bookvert v1.1 ***\r\n";
// The line after a command line's fault on standard error.
inline const std::string kBookvertTryHelp = "Try 'bookvert --help' for more information.\n";
inline const std::string kBookvertUsage = DosLines({
    "Usage:",
    "  Bookvert infile [outfile] [-R]",
    "  infile  - KV phonebook",
    "  outfile - output plain text file",
    "  -R  - reverse key:",
    "    infile  - text file, produced by Bookvert",
    "    outfile - KV phonebook",
});

// The program under test (KV_BOOKVERT in the environment overrides the
// build's, as for the Windows build under a runner).
inline const std::string& BookvertPath() {
  static const std::string path = ProgramPath("KV_BOOKVERT", KV_BOOKVERT);
  return path;
}

// Runs bookvert with `args` in `dir`.
inline RunResult Bookvert(const TempDir& dir, const std::vector<std::string>& args,
                          RunOptions options = {}) {
  options.cwd = dir.path();
  return RunProgram(BookvertPath(), args, options);
}

}  // namespace kv::test

#endif  // KV_TESTS_BOOKVERT_CLI_H_
