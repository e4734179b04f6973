// The reason behind a failure, for people and scripts, on standard error:
//
//   bookvert: kv.phn: No such file or directory
//
// Standard output keeps the programs' own messages byte for byte; this line
// comes after them and never replaces them.
#ifndef KV_COMMON_PROGRAM_DIAGNOSTICS_H_
#define KV_COMMON_PROGRAM_DIAGNOSTICS_H_

#include <string_view>

namespace kv {

// Writes "program: name: reason" and LF to standard error, `reason` being
// the C library's text for `error`. A failure to write it is ignored: the
// status already tells what happened.
void PrintReason(std::string_view program, std::string_view name, int error);

// Writes "program: name: reason" and LF, a reason in the program's own words.
void PrintProblem(std::string_view program, std::string_view name, std::string_view reason);

// Writes "program: text" and LF.
void PrintMessage(std::string_view program, std::string_view text);

// Writes `text` and LF, a line that names no program.
void PrintText(std::string_view text);

// Writes "program: warning: text" and LF.
void PrintWarning(std::string_view program, std::string_view text);

// "program: Cannot allocate memory", written without allocating.
void PrintOutOfMemory(std::string_view program);

}  // namespace kv

#endif  // KV_COMMON_PROGRAM_DIAGNOSTICS_H_
