// The phone book listing as decompiling writes it: a DOS text file of
// comments (';'), empty lines and tagged lines "X: value", where X is D
// (directory name), N (entry name), T (entry T field), 1 or 2 (field 1 and
// field 2 of directories and entries alike). Values are written byte for
// byte up to their first zero byte, an LF inside a value as CR LF.
#ifndef KV_PHONEBOOK_LISTING_WRITER_H_
#define KV_PHONEBOOK_LISTING_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/byte_io.h"

namespace kv::phonebook {

inline constexpr std::string_view kSeparatorLine = ";============================================";

// Lines are put together in a buffer of the writer's own and handed to the
// sink a block at a time: a listing is millions of short lines, and a sink
// call for each would cost more than the line itself. Flush() sends what is
// gathered; the destructor flushes too.
class ListingWriter {
 public:
  explicit ListingWriter(ByteSink& sink) : sink_(sink) {}
  ~ListingWriter() { Flush(); }
  ListingWriter(const ListingWriter&) = delete;
  ListingWriter& operator=(const ListingWriter&) = delete;

  // The two comment lines and the empty line that open a listing.
  void Header(std::string_view program, std::string_view version);
  void Separator() { Line(kSeparatorLine); }
  // "X: value", the value up to its first zero byte.
  void Tagged(char tag, std::string_view value);
  // A tagged line for a field 1 or 2, left out when the field is empty.
  void OptionalField(char tag, std::uint8_t length, std::string_view value);
  // `text` and a line end, each LF of `text` as CR LF.
  void Line(std::string_view text = {});
  void Flush();

 private:
  static constexpr std::size_t kBufferSize = 16 * 1024;

  // Makes room for `count` more bytes.
  void Room(std::size_t count) {
    if (kBufferSize - used_ < count) Flush();
  }
  // Appends `text`, each LF as CR LF.
  void Append(std::string_view text);
  void EndLine() {
    Room(2);
    buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
  }

  ByteSink& sink_;
  char buffer_[kBufferSize];
  std::size_t used_ = 0;
};

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_WRITER_H_
