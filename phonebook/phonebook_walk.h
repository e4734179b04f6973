// The one reader of a phone book's structure (phonebook_format.h): the
// file's header, each directory record and its entry collection, each entry
// record read where it lies in the reader's buffer, the flag bytes. What a
// caller does with the book (list it, export it, check it, count what it
// would lose) is a visitor handed to WalkPhonebook():
//
//   bool Book(const CollectionHeader& directories);
//     after the file's header
//   bool Directory(const DirectoryRecord& directory, std::uint64_t at);
//     after a directory record's texts; `at` is the record's offset
//   bool Entries(const CollectionHeader& entries, bool present);
//     after the directory's entry collection header (`present` false: the
//     single word 0 of an absent collection)
//   bool Entry(const EntryView& entry, std::uint64_t at);
//     each entry record of a present collection; its texts lie in the
//     reader's buffer (with a block's slack after them) and stay valid
//     only during the call
//   bool DirectoryEnd();
//     after the directory's last entry (absent collection: after Entries),
//     before its collection's flag byte is read
//
// A callback that returns false stops the walk (kStopped). Nothing is
// allocated: the directory record is one buffer reused, entries are read
// where they lie. The walk is a template so that a visitor's callbacks cost
// no call.
#ifndef KV_PHONEBOOK_PHONEBOOK_WALK_H_
#define KV_PHONEBOOK_PHONEBOOK_WALK_H_

#include <cstdint>

#include "common/io/byte_io.h"
#include "phonebook/phonebook_format.h"

namespace kv::phonebook {

struct WalkResult {
  enum class Status {
    kComplete,    // the book and its last flag byte were read
    kTruncated,   // the input ends inside the structure (see bytes_read)
    kReadFailed,  // reading failed (see error)
    kStopped,     // a callback returned false
  };
  // The part of the book being read when it ended early.
  enum class Part {
    kHeader,     // the file's collection header
    kDirectory,  // a directory record's type word and texts
    kEntries,    // a directory's entry collection: header, entries, flag byte
    kEnd,        // the file's own flag byte
  };
  Status status = Status::kComplete;
  Part part = Part::kHeader;
  std::uint64_t bytes_read = 0;  // for kTruncated: the size of the input
  int error = 0;                 // for kReadFailed: the errno
};

namespace walk_internal {

// The result for a book that ended early inside `part`. The rest of the
// input is read through, so that a cut book is said to end at its own size,
// and a failed read shows in the reader's error.
WalkResult EndedEarly(ByteReader& in, WalkResult::Part part);

// Walks the entries of a present collection; false when the input ends
// inside one of them, or the visitor stops.
template <typename Visitor>
bool WalkEntries(ByteReader& in, std::int16_t count, Visitor& visitor, bool& stopped) {
  for (std::int16_t index = 0; index < count; ++index) {
    const std::uint8_t* bytes = nullptr;
    const std::size_t available = in.BufferedAtLeast(kMaxEntryRecordSize, bytes);
    EntryView entry;
    const std::size_t size = ParseEntryRecord(bytes, available, entry);
    if (size == 0) return false;  // the input ends (or fails) inside the record
    if (!visitor.Entry(entry, in.position())) {
      stopped = true;
      return false;
    }
    in.Skip(size);  // the views stay valid until here
  }
  return true;
}

}  // namespace walk_internal

template <typename Visitor>
[[nodiscard]] WalkResult WalkPhonebook(ByteReader& in, Visitor& visitor) {
  using Part = WalkResult::Part;
  using walk_internal::EndedEarly;
  const WalkResult stopped = {WalkResult::Status::kStopped, Part::kHeader, 0, 0};
  CollectionHeader header;
  if (!ReadCollectionHeader(in, header)) return EndedEarly(in, Part::kHeader);
  if (!visitor.Book(header)) return stopped;
  DirectoryRecord directory;
  for (std::int16_t index = 0; index < header.count; ++index) {
    const std::uint64_t at = in.position();
    if (!ReadDirectoryRecord(in, directory)) return EndedEarly(in, Part::kDirectory);
    if (!visitor.Directory(directory, at)) return stopped;
    CollectionHeader entries;
    bool present = false;
    if (!ReadEntryCollectionHeader(in, entries, present)) return EndedEarly(in, Part::kEntries);
    if (!visitor.Entries(entries, present)) return stopped;
    if (present) {
      bool halted = false;
      if (!walk_internal::WalkEntries(in, entries.count, visitor, halted)) {
        return halted ? stopped : EndedEarly(in, Part::kEntries);
      }
    }
    if (!visitor.DirectoryEnd()) return stopped;
    if (present && !ReadFlagByte(in)) return EndedEarly(in, Part::kEntries);
  }
  if (!ReadFlagByte(in)) return EndedEarly(in, Part::kEnd);
  return {};
}

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_PHONEBOOK_WALK_H_
