// The runtime-error stop of Mapforge and Tabflip: any failed file operation
// ends the program at once with
//
//   Runtime error NNN at SSSS:OOOO.
//
// on standard output (after the text already printed has gone out), and the
// DOS error number NNN as the exit status. SSSS:OOOO names the failing place
// in the program; each call site has its own.
#ifndef KV_COMMON_PROGRAM_RUNTIME_ERROR_H_
#define KV_COMMON_PROGRAM_RUNTIME_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/console.h"

namespace kv {

// What was being done when an operation failed; decides the number of a
// failure that has no DOS counterpart.
enum class FileOperation {
  kRead,   // opening, sizing or reading an input: 100
  kWrite,  // creating, writing or closing an output: 101
};

// DOS error numbers.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosNotEnoughMemory = 8;
inline constexpr int kDosDiskReadError = 100;
inline constexpr int kDosDiskWriteError = 101;

// Maps an errno to the DOS error number the documented statuses use.
int DosErrorNumber(int error, FileOperation operation);

struct CodeLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};

// "Runtime error 002 at 0001:0A2C." without its line end.
std::string RuntimeErrorMessage(int dos_error, CodeLocation where);

// Flushes `console`, removes the output in progress (see SafeOutputFile),
// prints the message and a CR LF on `console` and ends the process with
// `dos_error` as its status. Flush any other console (a screen on standard
// error) before calling.
[[noreturn]] void RuntimeErrorStop(Console& console, int dos_error, CodeLocation where);

// The file a failed operation concerned, for the reason line.
struct FailedFile {
  std::string_view program;  // as the user runs it: "mapforge"
  std::string_view name;     // the file's name as given, or "standard output"
  // What was wrong with the command line when the name was most likely
  // meant as an option ("unknown option '-h'"), or empty; said after the
  // reason, with the pointer to --help.
  std::string_view usage_fault = {};
};

// The runtime-error stop for a file operation that failed with the errno
// `error`: its DOS number (DosErrorNumber) is the message's and the status.
// After the message, standard error gets the reason in the usual form
// "program: name: reason" (the C library's text for `error`), and the
// file's usage fault if it has one.
[[noreturn]] void StopOnFileError(Console& console, int error, FileOperation operation,
                                  CodeLocation where, FailedFile file);

// The stop for memory that ran out (std::bad_alloc, caught where a program
// starts): the runtime-error stop with DOS error 8 at `where`, then
// "program: Cannot allocate memory" on standard error.
[[noreturn]] void StopOutOfMemory(Console& console, std::string_view program, CodeLocation where);

}  // namespace kv

#endif  // KV_COMMON_PROGRAM_RUNTIME_ERROR_H_
