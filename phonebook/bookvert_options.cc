/*
 * Reads Bookvert's arguments into Options in one pass, trying each as a long option, as --help or
 * --version, as '-', as a short option, then as the first or second file name. A long option with
 * a faulty value stops the parse at once with that fault. After the loop the combinations are
 * checked in a fixed order: --edit's, a missing input, --check with an output file, then
 * --export's and --import's. Each refusal goes through Fault, which returns nullopt and fills the
 * caller's text only when one was given.
 */
#include "phonebook/bookvert_options.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/program/command_line.h"
#include "contacts/contact_run.h"

namespace kv::phonebook {
namespace {

constexpr std::string_view kCheckOption = "--check";
constexpr std::string_view kEditOption = "--edit";
constexpr ValueOption kCharsetOption = {"--charset", "NAME"};
constexpr ValueOption kCodePageOption = {"--codepage", "N"};
constexpr ValueOption kExportOption = {"--export", "FORMAT"};
constexpr ValueOption kImportOption = {"--import", "FORMAT"};
constexpr ValueOption kInputCharsetOption = {"--input-charset", "NAME"};
constexpr std::string_view kReplaceOption = "--replace-unmappable";

// --export=FORMAT and --import=FORMAT; false when `argument` is neither.
bool TakeContactOption(std::string_view argument, Options& options, std::string& fault) {
  // The format is parsed even from a faulty match; the unknown-format text is set only when the
  // match itself had no fault, so a malformed option keeps its own message.
  if (OptionMatch match = MatchValueOption(argument, kExportOption); match.matched) {
    fault = match.fault;
    options.export_format = ParseExportFormat(match.value);
    if (fault.empty() && !options.export_format) {
      fault = std::string(argument) +
              ": unknown format (vcard, vcard4, csv, csv-google or csv-outlook)";
    }
    return true;
  }
  if (OptionMatch match = MatchValueOption(argument, kImportOption); match.matched) {
    fault = match.fault;
    options.import_format = ParseImportFormat(match.value);
    if (fault.empty() && !options.import_format) {
      fault = std::string(argument) + ": unknown format (vcard or csv)";
    }
    return true;
  }
  if (OptionMatch match = MatchValueOption(argument, kInputCharsetOption); match.matched) {
    fault = match.fault;
    options.input_charset = std::string(match.value);
    // An empty name is stored, then refused as a fault; the name is not checked against known
    // character sets here.
    if (fault.empty() && match.value.empty()) {
      fault = std::string(argument) + ": the name of a character set is missing";
    }
    return true;
  }
  if (argument == kReplaceOption) {
    options.replace_unmappable = true;
    return true;
  }
  return false;
}

// What --export and --import cannot go with, or "".
std::string ContactOptionsFault(const Options& options) {
  // Runs first, so --input-charset or --replace-unmappable with --export is refused for lacking
  // --import; with both given, --input-charset is the one named.
  if (!options.import_format && (options.input_charset || options.replace_unmappable)) {
    return std::string(options.input_charset ? "--input-charset" : "--replace-unmappable") +
           " goes with --import";
  }
  if (!options.export_format && !options.import_format) return "";
  if (options.export_format && options.import_format) return "--export and --import go apart";
  // --check goes with --import (listing its problems) but not with --export.
  if (options.export_format && (options.reverse || options.check)) {
    return "--export goes without -R and --check";
  }
  if (options.import_format && options.reverse) return "--import goes without -R";
  if (options.export_format && options.charset.name) {
    return "--export writes UTF-8: --charset has no place there";
  }
  return "";
}

// Takes a long option; false when `argument` is none of them. `fault` gets
// what is wrong with one that is.
bool TakeLongOption(std::string_view argument, Options& options, std::string& fault) {
  if (argument == kCheckOption) {
    options.check = true;
    return true;
  }
  if (argument == kEditOption) {
    options.edit = true;
    return true;
  }
  if (TakeContactOption(argument, options, fault)) return true;
  if (OptionMatch charset = MatchValueOption(argument, kCharsetOption); charset.matched) {
    fault = charset.fault;
    options.charset.name = std::string(charset.value);
    if (fault.empty() && charset.value.empty()) {
      fault = std::string(argument) + ": the name of a character set is missing";
    }
    return true;
  }
  if (OptionMatch code_page = MatchValueOption(argument, kCodePageOption); code_page.matched) {
    fault = code_page.fault;
    // A malformed match is reported without trying to read a number.
    if (!fault.empty()) return true;
    if (std::optional<int> number = ParseCodePage(code_page.value)) {
      options.charset.code_page = *number;
    } else {
      fault = std::string(argument) + ": not a code page number (1 to 65535)";
    }
    return true;
  }
  return false;
}

// Takes a short option: only the second character counts, so -R, -r and
// -Rx all set the key. False when `argument` is no short option we know.
bool TakeShortOption(std::string_view argument, Options& options) {
  // Example: "-Rx" has size 3 and argument[1] 'R', so it sets reverse; "-v" returns false and
  // becomes an unknown option.
  if (argument.size() < 2 || (argument[1] != 'R' && argument[1] != 'r')) return false;
  options.reverse = true;
  return true;
}

// Why a command line without an input file cannot run.
std::string MissingInput(const Options& options) {
  // The contact formats are tested before -R, so "--import=csv -R" with no file says the file to
  // import is missing, although ContactOptionsFault would refuse that pairing later.
  if (options.export_format) return "the phone book to export is missing";
  if (options.import_format) return "the file to import is missing";
  return options.reverse ? "the listing to compile is missing"
                         : "the phone book to decompile is missing";
}

// What --edit cannot go with, or "".
std::string EditOptionsFault(const Options& options) {
  if (!options.edit) return "";
  if (options.reverse || options.check || options.export_format || options.import_format) {
    return "--edit goes without -R, --check, --export and --import";
  }
  // --edit's one phone book is `input`, so a second file name, stored in `output`, is refused.
  if (options.output) return "--edit takes one phone book; '" + *options.output + "' is one more";
  return "";
}

std::optional<Options> Fault(std::string* fault, std::string text) {
  if (fault) *fault = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<Options> ParseArguments(int argc, const char* const* argv, std::string* fault) {
  Options options;
  bool have_input = false;
  // argv[0] is skipped; a fresh option_fault for each argument keeps one option's text from
  // reaching the next.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::string option_fault;
    if (TakeLongOption(argument, options, option_fault)) {
      if (!option_fault.empty()) return Fault(fault, std::move(option_fault));
    } else if (argument == "--help" || argument == "--version") {
      return Fault(fault, "option '" + std::string(argument) + "' goes alone");
    } else if (argument == "-") {
      return Fault(fault, "'-': standard input is not read; name a file");
    } else if (!argument.empty() && argument[0] == '-') {
      if (!TakeShortOption(argument, options)) return Fault(fault, UnknownOption(argument));
    } else if (!have_input) {
      options.input = argument;
      have_input = true;
    } else if (!options.output) {
      options.output = std::string(argument);
    } else {
      return Fault(fault, "a third file name '" + std::string(argument) + "'");
    }
  }
  // Checked before the missing input, since --edit needs no file name and skips that test.
  if (std::string edit_fault = EditOptionsFault(options); !edit_fault.empty()) {
    return Fault(fault, std::move(edit_fault));
  }
  if (!have_input && !options.edit) return Fault(fault, MissingInput(options));
  if (options.check && options.output) {
    return Fault(fault, "--check reads one file and writes none");
  }
  // Last, so a contact option fault is reported only on a command line that passes every other
  // check.
  if (std::string contact_fault = ContactOptionsFault(options); !contact_fault.empty()) {
    return Fault(fault, std::move(contact_fault));
  }
  return options;
}

}  // namespace kv::phonebook
