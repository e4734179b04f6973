#include "common/console.h"

#include <unistd.h>

#include <cerrno>

namespace kv {

int WriteAll(int fd, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t done = ::write(fd, bytes, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (done == 0) return ENOSPC;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return 0;
}

void Console::Write(const void* data, std::size_t count) {
  if (error_ != 0 || count == 0) return;
  buffer_.append(static_cast<const char*>(data), count);
  if (buffer_.size() >= kBufferLimit) Flush();
}

int Console::Flush() {
  if (error_ == 0 && !buffer_.empty()) error_ = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_;
}

}  // namespace kv
