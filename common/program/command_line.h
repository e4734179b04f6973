// What the three programs say when a command line is at fault. After the
// usage text (its bytes and status as they always were), standard error
// gets what was wrong and where to read more:
//
//   bookvert: unknown option '-c'
//   Try 'bookvert --help' for more information.
#ifndef KV_COMMON_PROGRAM_COMMAND_LINE_H_
#define KV_COMMON_PROGRAM_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Writes "program: fault" and the line that points to --help.
void PrintUsageFault(std::string_view program, std::string_view fault);

// "unknown option '-c'"
std::string UnknownOption(std::string_view argument);

// A long option that takes a value after '=', such as --charset=NAME.
struct ValueOption {
  std::string_view name;        // "--charset"
  std::string_view value_name;  // "NAME", for the fault when it is missing
};

// How an argument stands to a ValueOption.
struct OptionMatch {
  bool matched = false;    // the argument is this option, with or without a value
  std::string_view value;  // what follows '=' (may be empty)
  std::string fault;       // set when '=' is missing: "option '--charset' needs '=NAME'"
};

// Matches `argument` against `option`: "--charset=UTF-8" gives the value
// "UTF-8", "--charset" alone the fault, "--charsets=x" no match.
OptionMatch MatchValueOption(std::string_view argument, const ValueOption& option);

// True when `argument` is a switch (begins with '-' and is more than "-"
// alone) rather than a file name.
bool LooksLikeOption(std::string_view argument);

}  // namespace kv

#endif  // KV_COMMON_PROGRAM_COMMAND_LINE_H_
