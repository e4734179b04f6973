// The console's writes on POSIX: the bytes as they are, to the descriptor.
#include "common/output/write_all.h"
#include "common/platform/console.h"

namespace kv {

int Console::Flush() {
  if (error_ == 0 && !buffer_.empty()) error_ = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_;
}

// Only Windows has a wide console API.
bool Console::UseWideConsole() { return false; }

}  // namespace kv
