// The console's writes on POSIX: the bytes as they are, to the descriptor.
#include "common/output/write_all.h"
#include "common/platform/console.h"

namespace kv {

int Console::WriteOut(std::string_view text) { return WriteAll(fd_, text.data(), text.size()); }

// Only Windows has a wide console API.
bool Console::UseWideConsole() { return false; }

}  // namespace kv
