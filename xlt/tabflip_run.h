// Tabflip's command line and its one run.
//
//   tabflip InXLT OutXLT
//
// Writes the reverse of the XLT table InXLT to OutXLT (see tabflip.h). The
// names are used exactly as typed. Messages go to the screen (tabflip_screen.h);
// a failed file operation ends the process through the runtime-error stop
// (common/program/runtime_error.h), leaving OutXLT as it was.
#ifndef KV_XLT_TABFLIP_RUN_H_
#define KV_XLT_TABFLIP_RUN_H_

#include "common/platform/console.h"

namespace kv::xlt {

// Exit statuses besides the DOS error numbers of the runtime-error stop.
inline constexpr int kTabflipOk = 0;          // also for the usage text
inline constexpr int kTabflipSameFile = 1;    // "ERROR: InFile=OutFile..."
inline constexpr int kTabflipUsageFault = 1;  // --backup or --suffix that cannot be used

// Where the run writes and how its texts look.
struct TabflipSetting {
  Console& screen;          // standard error
  Console& stdout_console;  // for the runtime-error message only
  bool colour = false;      // see ScreenShowsColour()
  // Whether the usage text goes out in UTF-8 instead of code page 866 (and
  // readies `screen` for it). Asked only when the usage text is printed:
  // finding out reads the locale, which a reversal has no use for.
  bool (*usage_in_utf8)(Console& screen) = nullptr;
};

// The whole program: banner, argument checks, reversal, closing message.
// Returns the exit status, or ends the process on a failed file operation.
int RunTabflip(int argc, const char* const* argv, const TabflipSetting& setting);

// Ends a run that ran out of memory (std::bad_alloc): "Runtime error 008".
[[noreturn]] void TabflipOutOfMemory(const TabflipSetting& setting);

}  // namespace kv::xlt

#endif  // KV_XLT_TABFLIP_RUN_H_
