/*
 * Writes one line, "program: name: reason", to standard error, with strerror's text for the given
 * errno.
 */
#include "common/diagnostics.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "common/write_all.h"

namespace kv {

void PrintReason(std::string_view program, std::string_view name, int error) {
  std::string line(program);
  line += ": ";
  line += name;
  line += ": ";
  line += std::strerror(error);
  line += '\n';
  (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

}  // namespace kv
