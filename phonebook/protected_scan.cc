#include "phonebook/protected_scan.h"

#include "phonebook/phonebook_format.h"

namespace kv::phonebook {
namespace {

// Reads one directory; false when the bytes are no phone book's.
bool ScanDirectory(ByteReader& in, int& protected_with_entries) {
  DirectoryRecord directory;
  CollectionHeader entries;
  bool present = false;
  if (!ReadDirectoryRecord(in, directory) || !ReadEntryCollectionHeader(in, entries, present)) {
    return false;
  }
  if (!present) return true;
  if (entries.type != kCollectionType) return false;
  bool holds_entries = false;
  EntryRecord entry;
  for (std::int16_t index = 0; index < entries.count; ++index) {
    if (!ReadEntryRecord(in, entry)) return false;
    if (!entry.IsSubDir()) holds_entries = true;
  }
  if (directory.IsProtected() && holds_entries) ++protected_with_entries;
  return ReadFlagByte(in);
}

}  // namespace

std::optional<int> CountProtectedWithEntries(ByteReader& in) {
  CollectionHeader header;
  if (!ReadCollectionHeader(in, header) || header.type != kCollectionType) return std::nullopt;
  int protected_with_entries = 0;
  for (std::int16_t index = 0; index < header.count; ++index) {
    if (!ScanDirectory(in, protected_with_entries)) return std::nullopt;
  }
  if (!ReadFlagByte(in) || in.Peek() != ByteReader::kEnd || in.error() != 0) return std::nullopt;
  return protected_with_entries;
}

}  // namespace kv::phonebook
