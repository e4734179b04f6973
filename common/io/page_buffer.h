// A buffer on the heap whose bytes start a page, for the buffers that take
// a file's reads and give its writes.
//
// The system copies a file's bytes a page at a time, and a copy whose
// destination lies 1 to 31 bytes past its source's place in a page runs
// three to four times slower (its stores fall where its next loads do, as
// far as the processor can tell). A buffer from new[] of over 128 KiB
// starts 16 bytes into a page; one that starts a page, read into and
// written from at the file's own place in a page, never meets that.
#ifndef KV_COMMON_IO_PAGE_BUFFER_H_
#define KV_COMMON_IO_PAGE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kv {

class PageBuffer {
 public:
  static constexpr std::size_t kPage = 4096;

  // `size` bytes, not zeroed: a small input or output touches only the
  // pages it uses.
  explicit PageBuffer(std::size_t size) : storage_(new std::uint8_t[size + kPage - 1]) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
    bytes_ = storage_.get() + (kPage - address % kPage) % kPage;
  }

  std::uint8_t* get() const { return bytes_; }

 private:
  std::unique_ptr<std::uint8_t[]> storage_;
  std::uint8_t* bytes_;
};

}  // namespace kv

#endif  // KV_COMMON_IO_PAGE_BUFFER_H_
