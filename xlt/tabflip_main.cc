#include <unistd.h>

#include "common/console.h"
#include "common/standard_streams.h"
#include "xlt/tabflip_run.h"
#include "xlt/tabflip_screen.h"

int main(int argc, char** argv) {
  kv::GuardStandardStreams();
  kv::Console screen(STDERR_FILENO);
  kv::Console stdout_console(STDOUT_FILENO);
  const kv::xlt::TabflipSetting setting = {
      screen, stdout_console, kv::xlt::ScreenShowsColour(STDERR_FILENO), kv::xlt::LocaleUsesUtf8()};
  return kv::xlt::RunTabflip(argc, argv, setting);
}
