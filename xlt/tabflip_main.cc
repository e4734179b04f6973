/*
 * Starts tabflip. It guards the standard streams, puts a Console on standard error as the screen
 * and another on standard output, and runs RunTabflip() on the arguments. Running out of memory
 * anywhere in the run ends in TabflipOutOfMemory().
 */
#include <unistd.h>

#include <new>

#include "common/platform/console.h"
#include "common/platform/platform.h"
#include "common/platform/standard_streams.h"
#include "xlt/tabflip_run.h"
#include "xlt/tabflip_screen.h"

namespace {

// The usage text is Russian: in the screen's character set.
bool UsageInUtf8(kv::Console& screen) {
  const kv::ScreenText text = kv::ScreenTextFor(STDERR_FILENO);
  // A wide console is switched to UTF-16 before the choice is made.
  if (text == kv::ScreenText::kWideConsole) (void)screen.UseWideConsole();
  // Every screen but one of code page 866 gets the UTF-8 usage text.
  return text != kv::ScreenText::kCodePage866;
}

}  // namespace

int main(int argc, char** argv) {
  kv::GuardStandardStreams();
  kv::Console screen(STDERR_FILENO);
  kv::Console stdout_console(STDOUT_FILENO);
  const kv::xlt::TabflipSetting setting = {screen, stdout_console,
                                           kv::xlt::ScreenShowsColour(STDERR_FILENO), UsageInUtf8};
  try {
    const kv::Arguments arguments(argc, argv);
    return kv::xlt::RunTabflip(arguments.count(), arguments.values(), setting);
  } catch (const std::bad_alloc&) {
    kv::xlt::TabflipOutOfMemory(setting);
  }
}
