#include "common/output/write_all.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace kv {
namespace {

// The one loop behind both writes: `write_some` writes from `bytes` at
// `offset` and returns what write(2) would.
template <typename WriteSome>
int WriteLoop(const void* data, std::size_t count, std::uint64_t offset, WriteSome write_some) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t done = write_some(bytes, count, offset);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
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
  return WriteLoop(data, count, 0, [fd](const char* bytes, std::size_t size, std::uint64_t) {
    return ::write(fd, bytes, size);
  });
}

int WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset) {
  return WriteLoop(data, count, offset,
                   [fd](const char* bytes, std::size_t size, std::uint64_t at) {
                     return ::pwrite(fd, bytes, size, static_cast<off_t>(at));
                   });
}

}  // namespace kv
