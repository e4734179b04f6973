// Writing a whole buffer to a file descriptor, whatever the kernel takes at a
// time.
#ifndef KV_COMMON_OUTPUT_WRITE_ALL_H_
#define KV_COMMON_OUTPUT_WRITE_ALL_H_

#include <cstddef>
#include <cstdint>

namespace kv {

// Writes all of `count` bytes to `fd`, retrying after interrupts and short
// writes, and waiting where `fd` is non-blocking and full (EAGAIN). Returns 0
// or an errno (ENOSPC when the file took no more bytes).
[[nodiscard]] int WriteAll(int fd, const void* data, std::size_t count);

// The same at `offset`, leaving the file position alone.
[[nodiscard]] int WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset);

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_WRITE_ALL_H_
