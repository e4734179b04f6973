#include <unistd.h>

#include "common/console.h"
#include "common/standard_streams.h"
#include "phonebook/bookvert_run.h"

int main(int argc, char** argv) {
  kv::GuardStandardStreams();
  kv::Console console(STDOUT_FILENO);
  return kv::phonebook::RunBookvert(argc, argv, console);
}
