/*
 * Command-line fault handling. PrintUsageFault writes the fault and the --help hint through the
 * diagnostics lines, and MatchValueOption tells whether an argument is a NAME=VALUE option, the
 * option missing its value, or neither.
 */
#include "common/program/command_line.h"

#include "common/program/diagnostics.h"

namespace kv {

void PrintUsageFault(std::string_view program, std::string_view fault) {
  PrintMessage(program, fault);
  PrintText("Try '" + std::string(program) + " --help' for more information.");
}

std::string UnknownOption(std::string_view argument) {
  return "unknown option '" + std::string(argument) + "'";
}

OptionMatch MatchValueOption(std::string_view argument, const ValueOption& option) {
  OptionMatch match;
  // This is only a prefix test. "--charsets=x" passes it and is rejected below, because the
  // character after the name is 's' and not '='.
  if (argument.substr(0, option.name.size()) != option.name) return match;
  const std::string_view rest = argument.substr(option.name.size());
  if (rest.empty()) {
    match.matched = true;
    match.fault =
        "option '" + std::string(option.name) + "' needs '=" + std::string(option.value_name) + "'";
  } else if (rest[0] == '=') {
    match.matched = true;
    match.value = rest.substr(1);
  }
  return match;
}

bool LooksLikeOption(std::string_view argument) {
  // A lone "-" is not an option, so it stays a file name.
  return argument.size() > 1 && argument[0] == '-';
}

}  // namespace kv
