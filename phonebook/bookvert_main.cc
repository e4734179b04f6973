#include <unistd.h>

#include "common/console.h"
#include "phonebook/bookvert_run.h"

int main(int argc, char** argv) {
  kv::Console console(STDOUT_FILENO);
  return kv::phonebook::RunBookvert(argc, argv, console);
}
