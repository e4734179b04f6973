#include "common/console.h"

#include "common/write_all.h"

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

int Console::Flush() {
  if (error_ == 0 && !buffer_.empty()) error_ = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_;
}

// Only Windows has a wide console API.
bool Console::UseWideConsole() { return false; }

}  // namespace kv
