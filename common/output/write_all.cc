#include "common/output/write_all.h"

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace kv {
namespace {

// The one loop behind both writes: `write_some` writes from `bytes` at
// `offset` and returns what write(2) would.
// Waits until `fd`, set non-blocking by whoever shares it (a pipe whose
// reader is late), can take more. Returns 0 or an errno.
int WaitWritable(int fd) {
  struct pollfd watch = {fd, POLLOUT, 0};
  while (::poll(&watch, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;  // POLLERR or POLLHUP: the next write says what is wrong
}

template <typename WriteSome>
int WriteLoop(int fd, const void* data, std::size_t count, std::uint64_t offset,
              WriteSome write_some) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t done = write_some(bytes, count, offset);
    if (done < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      if (int error = WaitWritable(fd)) return error;
      continue;
    }
    if (done == 0) return ENOSPC;
    const auto taken = static_cast<std::size_t>(done);
    bytes += taken;
    offset += taken;
    count -= taken;
  }
  return 0;
}

}  // namespace

int WriteAll(int fd, const void* data, std::size_t count) {
  return WriteLoop(fd, data, count, 0, [fd](const char* bytes, std::size_t size, std::uint64_t) {
    return ::write(fd, bytes, size);
  });
}

int WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset) {
  return WriteLoop(fd, data, count, offset,
                   [fd](const char* bytes, std::size_t size, std::uint64_t at) {
                     return ::pwrite(fd, bytes, size, static_cast<off_t>(at));
                   });
}

}  // namespace kv
