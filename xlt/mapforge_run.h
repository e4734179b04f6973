// Mapforge's command line and its one run: turns a Windows XLAT file into a
// Korvane XLT table.
//
//   mapforge xlat###.bin
//
// Prints its banner, checks the XLAT file, writes win<table id>.xlt in the
// current directory and reports the outcome in one line. Exit status: 0 for
// a written table and for the usage text, 1 for a file that cannot be
// converted, and the DOS error number of a file operation that failed (the
// runtime-error stop, runtime_error.h).
#ifndef KV_XLT_MAPFORGE_RUN_H_
#define KV_XLT_MAPFORGE_RUN_H_

#include "common/platform/console.h"

namespace kv::xlt {

// The whole program: banner, arguments, conversion, report. Returns the exit
// status, or ends the process on a failed file operation.
int RunMapforge(int argc, const char* const* argv, Console& console);

// Ends a run that ran out of memory (std::bad_alloc): "Runtime error 008".
[[noreturn]] void MapforgeOutOfMemory(Console& console);

}  // namespace kv::xlt

#endif  // KV_XLT_MAPFORGE_RUN_H_
