// What the console does alike on every system; the writes themselves are in
// console_posix.cc and console_win.cc.
#include "common/platform/console.h"

#include <cassert>

#include "common/output/write_all.h"
#include "common/platform/platform.h"
#include "common/platform/status_line.h"

namespace kv {

void Console::SendTo(int fd) {
  assert(buffer_.empty() && "a console changes its descriptor before it is written");
  fd_ = fd;
  by_line_ = IsConsole(fd);
}

void Console::Write(const void* data, std::size_t count) {
  if (error_ != 0 || count == 0) return;
  buffer_.append(static_cast<const char*>(data), count);
  line_open_ = buffer_.back() != '\n';
  if (buffer_.size() >= kBufferLimit) {
    (void)Flush();  // a failure is kept in error_
    return;
  }
  if (!by_line_) return;
  // The lines complete so far go out; a line still open waits for its end.
  const char* bytes = static_cast<const char*>(data);
  std::size_t ended = count;
  while (ended > 0 && bytes[ended - 1] != '\n') --ended;
  if (ended == 0) return;
  const std::size_t lines = buffer_.size() - count + ended;
  EraseStatusLine();
  error_ = WriteOut(std::string_view(buffer_).substr(0, lines));
  buffer_.erase(0, lines);
  RedrawStatusLine();
}

int Console::Flush() {
  if (error_ == 0 && !buffer_.empty()) {
    EraseStatusLine();
    error_ = WriteOut(buffer_);
    // Under a line left open (">Work ") it would join that line.
    if (buffer_.back() == '\n') RedrawStatusLine();
  }
  buffer_.clear();
  return error_;
}

void Console::BreakLineFor(int other) {
  if (Flush() != 0 || !line_open_ || !SameConsole(fd_, other)) return;
  EraseStatusLine();
  (void)WriteAll(other, "\n", 1);
  line_open_ = false;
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
