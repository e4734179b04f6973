/*
 * Entry point: it guards the standard streams, hands the arguments and a console on standard
 * output to RunMapforge, and returns its status.
 */
#include <unistd.h>

#include "common/platform/console.h"
#include "common/platform/platform.h"
#include "common/platform/standard_streams.h"
#include "xlt/mapforge_run.h"

int main(int argc, char** argv) {
  kv::GuardStandardStreams();
  const kv::Arguments arguments(argc, argv);
  kv::Console console(STDOUT_FILENO);
  return kv::xlt::RunMapforge(arguments.count(), arguments.values(), console);
}
