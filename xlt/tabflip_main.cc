#include <unistd.h>

#include "common/platform/console.h"
#include "common/platform/platform.h"
#include "common/platform/standard_streams.h"
#include "xlt/tabflip_run.h"
#include "xlt/tabflip_screen.h"

int main(int argc, char** argv) {
  kv::GuardStandardStreams();
  const kv::Arguments arguments(argc, argv);
  kv::Console screen(STDERR_FILENO);
  kv::Console stdout_console(STDOUT_FILENO);
  // The usage text is Russian: in the screen's character set.
  const kv::ScreenText text = kv::ScreenTextFor(STDERR_FILENO);
  if (text == kv::ScreenText::kWideConsole) (void)screen.UseWideConsole();
  const kv::xlt::TabflipSetting setting = {screen, stdout_console,
                                           kv::xlt::ScreenShowsColour(STDERR_FILENO),
                                           text != kv::ScreenText::kCodePage866};
  return kv::xlt::RunTabflip(arguments.count(), arguments.values(), setting);
}
