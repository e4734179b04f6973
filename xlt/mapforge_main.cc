#include <unistd.h>

#include "common/console.h"
#include "xlt/mapforge_run.h"

int main(int argc, char** argv) {
  kv::Console console(STDOUT_FILENO);
  return kv::xlt::RunMapforge(argc, argv, console);
}
