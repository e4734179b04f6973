// An input file opened for reading only, as a ByteSource.
#ifndef KV_COMMON_IO_INPUT_FILE_H_
#define KV_COMMON_IO_INPUT_FILE_H_

#include <cstdint>
#include <string>

#include "common/io/byte_io.h"

namespace kv {

class InputFile : public ByteSource {
 public:
  InputFile() = default;
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading. Returns 0 or an errno; a directory gives EISDIR.
  [[nodiscard]] int Open(const std::string& path);
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override;
  int error() const override { return error_; }
  // The file's size when it was opened (0 for a stream).
  std::uint64_t size() const { return size_; }
  // Whether it has a size: a regular file (a disk file on Windows), not a
  // FIFO, a pipe or a device.
  bool sized() const { return sized_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool sized_ = false;
  int error_ = 0;
};

// True when `a` and `b` are the same text, or both exist and are one file
// (same device and inode, links followed).
bool NameSameFile(const std::string& a, const std::string& b);

}  // namespace kv

#endif  // KV_COMMON_IO_INPUT_FILE_H_
