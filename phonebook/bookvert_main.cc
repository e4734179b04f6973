/*
 * Guards the standard streams, opens the console on standard output and runs Bookvert on the
 * arguments; an allocation failure becomes its out-of-memory status.
 */
#include <unistd.h>

#include <new>

#include "common/platform/console.h"
#include "common/platform/platform.h"
#include "common/platform/standard_streams.h"
#include "phonebook/bookvert_run.h"

int main(int argc, char** argv) {
  kv::GuardStandardStreams();
  kv::Console console(STDOUT_FILENO);
  try {
    const kv::Arguments arguments(argc, argv);
    return kv::phonebook::RunBookvert(arguments.count(), arguments.values(), console);
  } catch (const std::bad_alloc&) {
    return kv::phonebook::BookvertOutOfMemory(console);
  }
}
