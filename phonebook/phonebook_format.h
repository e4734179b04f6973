// Korvane's binary phone book.
//
// All numbers are 16-bit little-endian words; nothing is padded. Texts are
// short strings: one length byte L (0 to 255), then exactly L bytes, copied
// byte for byte.
//
// The file:
//   collection header   the list of directories (see below)
//   directory record    `count` times
//   flag byte           1
//
// A collection header (8 bytes):
//   u16 type    5331; for a directory's entries, a type word of 0 alone
//               stands for an absent collection (nothing else follows it)
//   i16 count   the records that follow; a negative count means none
//   u16 limit   ((count - 1) / 10) * 10 + 10, not used on reading
//   u16 delta   10, not used on reading
//
// A directory record:
//   u16 type    8330 (not checked on reading)
//   name, field 1, field 2, password   short strings; a directory with a
//               password is protected
//   the entry collection: header, `count` entry records, flag byte 1
//
// An entry record:
//   u16 type    7330 (not checked on reading)
//   T field, name, field 1, field 2    short strings (T comes first)
//
// Every directory written by Bookvert begins with the Sub-Dir entry: T " ",
// name "..", field 1 " Return to Groups", field 2 empty. Readers know it by
// its name alone.
//
// The readers return false when the file ends inside the structure; they
// never write past their fixed buffers. phonebook_walk.h puts them together
// into the one walk of a whole book.
#ifndef KV_PHONEBOOK_PHONEBOOK_FORMAT_H_
#define KV_PHONEBOOK_PHONEBOOK_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/io/byte_io.h"
#include "common/io/byte_scan.h"

namespace kv::phonebook {

inline constexpr std::uint16_t kCollectionType = 5331;
inline constexpr std::uint16_t kDirectoryType = 8330;
inline constexpr std::uint16_t kEntryType = 7330;
inline constexpr std::uint16_t kCollectionDelta = 10;
inline constexpr std::uint8_t kFlagByte = 1;
inline constexpr std::size_t kMaxTextLength = 255;
// The size of a collection header: four words.
inline constexpr std::size_t kCollectionHeaderSize = 8;
// The most bytes an entry record takes: its type word and four texts.
inline constexpr std::size_t kMaxEntryRecordSize = 2 + 4 * (1 + kMaxTextLength);

inline constexpr std::string_view kSubDirTField = " ";
inline constexpr std::string_view kSubDirName = "..";
inline constexpr std::string_view kSubDirField1 = " Return to Groups";

// A text field held in a fixed buffer: `length` bytes and a zero after them,
// and room for a scan to read a whole block past them.
struct ShortString {
  std::uint8_t length = 0;
  char text[kMaxTextLength + 1 + kScanBlock] = {};

  // The text up to its first zero byte, as the listing shows it.
  std::string_view Value() const;
  // All `length` bytes, zero bytes included.
  std::string_view Bytes() const { return {text, length}; }
};

struct CollectionHeader {
  std::uint16_t type = 0;
  std::int16_t count = 0;
  std::uint16_t limit = 0;
  std::uint16_t delta = 0;
};

struct DirectoryRecord {
  ShortString name;
  ShortString field1;
  ShortString field2;
  ShortString password;

  bool IsProtected() const { return password.length != 0; }
};

// An entry record's texts as views into the bytes they were read from.
struct EntryView {
  std::string_view t_field;
  std::string_view name;
  std::string_view field1;
  std::string_view field2;

  bool IsSubDir() const { return name == kSubDirName; }
};

// The limit word for a collection of `count` records.
std::uint16_t CollectionLimit(std::int16_t count);

bool ReadShortString(ByteReader& in, ShortString& out);
// A header as four words (the file's list of directories).
bool ReadCollectionHeader(ByteReader& in, CollectionHeader& out);
// A directory's entry collection header: one word, and three more unless it
// is 0. Sets `present` to whether the collection is there.
bool ReadEntryCollectionHeader(ByteReader& in, CollectionHeader& out, bool& present);
bool ReadDirectoryRecord(ByteReader& in, DirectoryRecord& out);
bool ReadFlagByte(ByteReader& in);
// ParseEntryRecord() for a record that may not lie whole in the bytes: each
// length is checked against what is left.
std::size_t ParseEntryRecordChecked(const std::uint8_t* bytes, std::size_t size, EntryView& entry);
// The entry record at the start of the `size` bytes at `bytes`, read where
// it lies: points `entry` at its texts and returns the record's size, or
// returns 0 when the record does not lie whole in those bytes. Entries are
// most of a phone book, and most are read from a well-filled buffer, where
// the longest record fits whatever its lengths say: nothing to check.
inline std::size_t ParseEntryRecord(const std::uint8_t* bytes, std::size_t size, EntryView& entry) {
  if (size < kMaxEntryRecordSize) return ParseEntryRecordChecked(bytes, size, entry);
  std::size_t at = 2;  // the type word
  for (std::string_view* text : {&entry.t_field, &entry.name, &entry.field1, &entry.field2}) {
    const std::size_t length = bytes[at++];
    *text = {reinterpret_cast<const char*>(bytes + at), length};
    at += length;
  }
  return at;
}

// Every text written must be at most 255 bytes long: its length is one byte
// (asserted; a longer one would corrupt the file).
void WriteShortString(ByteSink& out, std::string_view text);
// A complete header: 5331, count, its limit, 10.
void WriteCollectionHeader(ByteSink& out, std::int16_t count);
// The four header words, little-endian, as the bytes of a header.
void EncodeCollectionHeader(std::int16_t count, std::uint8_t (&bytes)[kCollectionHeaderSize]);
// The directory record up to, not including, its entry collection. Bookvert
// writes the password empty; sample and test books set one.
void WriteDirectoryRecord(ByteSink& out, std::string_view name, std::string_view field1,
                          std::string_view field2, std::string_view password = {});
void WriteEntryRecord(ByteSink& out, std::string_view t_field, std::string_view name,
                      std::string_view field1, std::string_view field2);
// Puts an entry record together at `out`, which has room for
// kMaxEntryRecordSize bytes, and returns its end. With `padded`, each text of
// at most kScanBlock bytes is copied as a whole block, which costs less than
// a copy of its own length: its bytes must be readable that far, and `out`
// needs room for kScanBlock more bytes.
std::uint8_t* EncodeEntryRecord(std::uint8_t* out, const EntryView& entry, bool padded = false);
void WriteSubDirEntry(ByteSink& out);
void WriteFlagByte(ByteSink& out);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_PHONEBOOK_FORMAT_H_
