// Byte streams that the format code reads and writes.
//
// The converters never see file descriptors: they read through a ByteReader
// and write to a ByteSink, so that the tests can feed them from a string and
// collect their output in memory. Files come in at the edges (input_file.h,
// safe_output.h, console.h).
//
// Errors are sticky. A reader that hits the end of its input or a failed read
// returns false from then on and remembers which it was; a sink that fails to
// write drops everything after the failure and remembers the errno, which the
// program checks once the conversion is over.
#ifndef KV_COMMON_IO_BYTE_IO_H_
#define KV_COMMON_IO_BYTE_IO_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/io/page_buffer.h"

namespace kv {

// The file formats store 16-bit words little-endian, byte by byte, whatever
// the host's own order.
inline void StoreLittle16(std::uint8_t* bytes, std::uint16_t word) {
  bytes[0] = static_cast<std::uint8_t>(word & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(word >> 8);
}
inline std::uint16_t LoadLittle16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// Something bytes can be pulled from: a file, or a string in a test.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `capacity` bytes into `buffer`. Returns the count, 0 at the
  // end of the input, or -1 on a failed read (see error()).
  virtual std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) = 0;
  // The errno of the last failed read, or 0.
  [[nodiscard]] virtual int error() const { return 0; }
};

// Appends what is left of `source` to `bytes`, until its end or until
// `bytes` holds `limit` bytes. Returns 0, or the errno of a failed read (the
// bytes read before it are kept).
int ReadAll(ByteSource& source, std::string& bytes, std::size_t limit = std::string::npos);

// A ByteSource over bytes held in memory; the bytes must outlive it.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override;

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
};

// A source whose first bytes are read ahead, to be looked at before the
// reading proper: hands out those bytes first, then reads on where they
// end. A read that failed or ended the source while reading ahead does so
// again when the reading proper reaches it.
class LookAheadSource : public ByteSource {
 public:
  // Reads up to `count` bytes of `source` now.
  LookAheadSource(ByteSource& source, std::size_t count);
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override;
  int error() const override { return source_.error(); }

  // The bytes read ahead, and whether they are the whole source.
  std::string_view start() const { return start_; }
  bool whole() const { return stop_ <= 0; }

 private:
  ByteSource& source_;
  std::string start_;
  std::size_t handed_ = 0;
  std::ptrdiff_t stop_ = 1;  // 0 or -1: how reading ahead stopped; 1: it did not
};

// Buffered reading from a ByteSource, with an exact-count read that reports
// the end of the input. Nothing is allocated after construction.
//
// The buffer holds at least kMinBufferSize bytes, so that a whole record or
// listing line can be gathered in it (BufferedAtLeast), and kReadSlack
// bytes after its end may always be read: a scan may load whole 64-byte
// blocks of a text that lies in the buffer, whatever its place.
class ByteReader {
 public:
  static constexpr int kEnd = -1;
  // Large enough that a read costs little next to the work on its bytes.
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;
  static constexpr std::size_t kMinBufferSize = 4 * 1024;
  static constexpr std::size_t kReadSlack = 64;
  // Each read lands at its bytes' place in their page of the file
  // (page_buffer.h says why): the buffer has a page before its bytes for
  // that.
  static constexpr std::size_t kPage = PageBuffer::kPage;

  explicit ByteReader(ByteSource& source, std::size_t buffer_size = kDefaultBufferSize);

  // The next byte, or kEnd when the input has ended or failed.
  int Get() {
    if (next_ == limit_ && !Refill()) return kEnd;
    ++consumed_;
    return buffer_[next_++];
  }
  // The next byte without consuming it, or kEnd.
  int Peek() {
    if (next_ == limit_ && !Refill()) return kEnd;
    return buffer_[next_];
  }
  // Reads exactly `count` bytes into `out`. Returns false when the input ends
  // or fails first; the bytes that did come are consumed either way.
  bool Read(void* out, std::size_t count) {
    // Most reads are short and lie inside the buffer: copy them here, and
    // leave refilling to the out-of-line path.
    if (count > limit_ - next_) return ReadAcross(out, count);
    std::memcpy(out, buffer_ + next_, count);
    next_ += count;
    consumed_ += count;
    return true;
  }
  // Like Read(), into an `out` with room for at least kBlock bytes. A short
  // read that lies inside the buffer copies one whole block of kBlock bytes
  // (the buffer's slack lets it reach past the bytes buffered),
  // which costs less than a copy of variable length; the bytes of `out` after
  // the first `count` are then unspecified.
  static constexpr std::size_t kBlock = 64;
  static_assert(kBlock <= 256, "a short string's text must fit a padded read's out buffer");
  bool ReadPadded(void* out, std::size_t count) {
    static_assert(kBlock <= kReadSlack, "a padded read stays in the buffer's slack");
    if (count > kBlock || count > limit_ - next_) return Read(out, count);
    std::memcpy(out, buffer_ + next_, kBlock);
    next_ += count;
    consumed_ += count;
    return true;
  }
  // Reads a little-endian 16-bit word.
  bool ReadWord(std::uint16_t& word) {
    std::uint8_t bytes[2];
    if (!Read(bytes, 2)) return false;
    word = LoadLittle16(bytes);
    return true;
  }

  // Bulk access for loops that scan the input: points `bytes` at the bytes
  // buffered and not yet consumed, refilling the buffer first when it is
  // empty, and returns their count (0 only when the input has ended or
  // failed). Skip() then consumes as many of them as were used. The bytes may
  // be changed in place (the table reversal swaps them where they lie).
  std::size_t Buffered(std::uint8_t*& bytes) {
    if (next_ == limit_ && !Refill()) return 0;
    bytes = buffer_ + next_;
    return limit_ - next_;
  }
  std::size_t Buffered(const std::uint8_t*& bytes) {
    std::uint8_t* changeable = nullptr;
    const std::size_t count = Buffered(changeable);
    bytes = changeable;
    return count;
  }
  // Buffered(), after making sure that at least `count` bytes (at most
  // kMinBufferSize) are buffered: fewer only when the input ends or fails
  // first. The bytes not yet consumed move to the front of the buffer. A
  // read that fails on the way shows in error() only once every byte before
  // it is consumed and more are asked for, as if it had not been read ahead.
  std::size_t BufferedAtLeast(std::size_t count, const std::uint8_t*& bytes) {
    if (limit_ - next_ < count) return Gather(count, bytes);
    bytes = buffer_ + next_;
    return limit_ - next_;
  }
  void Skip(std::size_t count) {
    assert(count <= limit_ - next_);
    next_ += count;
    consumed_ += count;
  }

  // Bytes consumed so far.
  std::uint64_t position() const { return consumed_; }
  // The errno of a failed read, or 0 when the input simply ended.
  [[nodiscard]] int error() const { return error_; }

 private:
  bool Refill();
  std::size_t Gather(std::size_t count, const std::uint8_t*& bytes);
  bool ReadAcross(void* out, std::size_t count);

  // The buffer is not zeroed, so that a small input touches only the pages
  // it fills; the slack after the bytes read is, since scans may read it.
  void EndWithSlack() { std::memset(buffer_ + limit_, 0, kReadSlack); }
  // Where the next read should land in the buffer's first page.
  std::size_t PlaceInPage() const { return static_cast<std::size_t>(read_ % kPage); }

  ByteSource& source_;
  PageBuffer storage_;
  std::uint8_t* buffer_;  // storage_'s bytes
  std::size_t capacity_;
  std::uint64_t read_ = 0;  // bytes read from the source
  std::size_t next_ = 0;
  std::size_t limit_ = 0;
  std::uint64_t consumed_ = 0;
  bool ended_ = false;
  int error_ = 0;
  int pending_error_ = 0;  // of a read ahead; see BufferedAtLeast()
};

// Somewhere bytes go: a file, the console, or a string in a test.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const void* data, std::size_t count) = 0;
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void WriteByte(std::uint8_t byte) { Write(&byte, 1); }
  void WriteWord(std::uint16_t word);  // little-endian
  // The errno of the first failed write, or 0. A sink that fails keeps the
  // error and drops every later write, so that a loop may check it when it
  // likes and stop at the first failure.
  [[nodiscard]] virtual int error() const { return 0; }
};

// A sink whose earlier bytes can be overwritten: the phone book writer leaves
// placeholders for collection headers and fills them in once counts are known.
class SeekableSink : public ByteSink {
 public:
  using ByteSink::Write;
  // Bytes written so far.
  virtual std::uint64_t Position() const = 0;
  // Overwrites `count` bytes at `offset`; offset + count <= Position() (a
  // contract the sinks assert).
  virtual void PatchAt(std::uint64_t offset, const void* data, std::size_t count) = 0;
};

// A SeekableSink that collects the bytes in a string.
class MemorySink : public SeekableSink {
 public:
  using ByteSink::Write;
  void Write(const void* data, std::size_t count) override;
  std::uint64_t Position() const override { return bytes_.size(); }
  void PatchAt(std::uint64_t offset, const void* data, std::size_t count) override;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace kv

#endif  // KV_COMMON_IO_BYTE_IO_H_
