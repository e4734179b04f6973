#include <unistd.h>

#include "common/console.h"
#include "common/standard_streams.h"
#include "xlt/mapforge_run.h"

int main(int argc, char** argv) {
  kv::GuardStandardStreams();
  kv::Console console(STDOUT_FILENO);
  return kv::xlt::RunMapforge(argc, argv, console);
}
