// The phone book listing as decompiling writes it: a DOS text file of
// comments (';'), empty lines and tagged lines "X: value", where X is D
// (directory name), N (entry name), T (entry T field), 1 or 2 (field 1 and
// field 2 of directories and entries alike). Values are written byte for
// byte up to their first zero byte, an LF inside a value as CR LF.
#ifndef KV_PHONEBOOK_LISTING_WRITER_H_
#define KV_PHONEBOOK_LISTING_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/io/byte_io.h"
#include "common/io/byte_scan.h"
#include "common/io/page_buffer.h"

namespace kv::phonebook {

inline constexpr std::string_view kSeparatorLine = ";============================================";

// Lines are put together in a buffer of the writer's own and handed to the
// sink in blocks of kFlushAt bytes: a listing is millions of short
// lines, and a sink call for each would cost more than the line itself, and
// the output file takes a block that large without a copy. Flush() sends
// what is gathered; the destructor flushes too.
//
// The values of tagged lines are short strings' texts (at most 255 bytes)
// whose bytes may be read up to kScanBlock past their end, as they may in a
// ByteReader's buffer and in a ShortString: they are scanned and copied a
// block at a time.
class ListingWriter {
 public:
  static constexpr std::size_t kFlushAt = 256 * 1024;

  explicit ListingWriter(ByteSink& sink);
  ~ListingWriter() { Flush(); }
  ListingWriter(const ListingWriter&) = delete;
  ListingWriter& operator=(const ListingWriter&) = delete;

  // How a listing came to be, for its header.
  enum class Origin { kDecompiled, kImported };
  // The two comment lines and the empty line that open a listing ("; ***
  // Korvane Phonebook ***", "; decompiled by PROGRAM VERSION " or "; imported
  // by ..."); with a `charset`, a third comment line that names it
  // (kCharsetLine).
  void Header(Origin origin, std::string_view program, std::string_view version,
              std::string_view charset = {});
  void Separator() { Line(kSeparatorLine); }
  // "X: value", the value up to its first zero byte, each LF as CR LF.
  void Tagged(char tag, std::string_view value);
  // A tagged line for a field 1 or 2, left out when the field is empty.
  void OptionalField(char tag, std::uint8_t length, std::string_view value);
  // An entry's lines: its N and T lines, its 1 and 2 lines unless the field
  // is empty, and the empty line after it. The texts lie in a ByteReader's
  // buffer (or have a block's slack after them), each at most 255 bytes.
  void Entry(std::string_view name, std::string_view t_field, std::string_view field1,
             std::string_view field2);
  // `text` and a line end, each LF of `text` as CR LF.
  void Line(std::string_view text);
  // An empty line: one after every entry.
  void Line() {
    EndLine();
    FlushIfFull();
  }
  void Flush();

 private:
  // The most a tagged line takes while it is written: a value of 256
  // bytes, all LF, with its tag and line end, and a block the copy may
  // write past it.
  static constexpr std::size_t kTaggedRoom = 3 + 2 * 256 + 2 + kScanBlock;
  // Room after kFlushAt for the longest piece one call adds at once: an
  // entry's four tagged lines and the empty line after them.
  static constexpr std::size_t kEntryRoom = 4 * kTaggedRoom + 2;
  static constexpr std::size_t kSlack = 4096;
  static_assert(kEntryRoom <= kSlack, "an entry fits the slack");
  static constexpr std::size_t kCapacity = kFlushAt + kSlack;

  // Makes room for `count` more bytes (at most kSlack).
  void Room(std::size_t count) {
    if (kCapacity - used_ < count) Flush();
  }
  // Sends the buffer once it holds a whole block.
  void FlushIfFull() {
    if (used_ >= kFlushAt) FlushBlock();
  }
  // Sends the first kFlushAt bytes and moves the rest to the front: every
  // block then lies in the file where it lies in the buffer's pages
  // (page_buffer.h says why that matters).
  void FlushBlock();
  // Appends `text`, each LF as CR LF.
  void Append(std::string_view text);
  void EndLine() {
    Room(2);
    Data()[used_++] = '\r';
    Data()[used_++] = '\n';
  }

  char* Data() const { return reinterpret_cast<char*>(buffer_.get()); }

  ByteSink& sink_;
  PageBuffer buffer_;
  std::size_t used_ = 0;
};

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_WRITER_H_
