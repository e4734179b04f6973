// What the console does alike on every system; the writes themselves are in
// console_posix.cc and console_win.cc.
#include "common/platform/console.h"

namespace kv {

void Console::Write(const void* data, std::size_t count) {
  if (error_ != 0 || count == 0) return;
  buffer_.append(static_cast<const char*>(data), count);
  if (buffer_.size() >= kBufferLimit) (void)Flush();  // a failure is kept in error_
}

std::string Console::name() const {
  switch (fd_) {
    case 1:
      return "standard output";
    case 2:
      return "standard error";
    default:
      return "descriptor " + std::to_string(fd_);
  }
}

}  // namespace kv
