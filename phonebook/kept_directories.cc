#include "phonebook/kept_directories.h"

#include "phonebook/phonebook_format.h"

namespace kv::phonebook {
namespace {

// Reads the directory that starts at the reader's position in `book`, and
// its entries; its texts and entry bytes as views into `book`. False when
// the book ends inside it.
bool ReadKept(std::string_view book, ByteReader& in, KeptDirectory& kept, bool& locked) {
  DirectoryRecord record;
  std::size_t at = static_cast<std::size_t>(in.position()) + 2;  // past the type word
  if (!ReadDirectoryRecord(in, record)) return false;
  const auto text = [&](const ShortString& field) {
    const std::string_view bytes = book.substr(at + 1, field.length);
    at += 1 + field.length;
    return bytes;
  };
  kept.name = text(record.name);
  kept.field1 = text(record.field1);
  kept.field2 = text(record.field2);
  kept.password = text(record.password);
  locked = record.IsProtected();
  const std::size_t entries_at = static_cast<std::size_t>(in.position());
  CollectionHeader header;
  bool present = false;
  if (!ReadEntryCollectionHeader(in, header, present)) return false;
  if (present) {
    EntryRecord entry;
    for (std::int16_t index = 0; index < header.count; ++index) {
      if (!ReadEntryRecord(in, entry)) return false;
      if (!entry.IsSubDir()) ++kept.held;
    }
    if (!ReadFlagByte(in)) return false;
  }
  kept.entries = book.substr(entries_at, static_cast<std::size_t>(in.position()) - entries_at);
  kept.count = present && header.count > 0 ? header.count : 0;
  return true;
}

}  // namespace

std::string_view ListedText(std::string_view text) { return text.substr(0, text.find('\0')); }

ProtectedDirectories::ProtectedDirectories(std::string_view book) {
  MemorySource source(book);
  ByteReader in(source);
  CollectionHeader header;
  if (!ReadCollectionHeader(in, header)) return;
  for (std::int16_t index = 0; index < header.count; ++index) {
    KeptDirectory kept;
    bool locked = false;
    if (!ReadKept(book, in, kept, locked)) break;
    if (locked) directories_.push_back(kept);
  }
  taken_.assign(directories_.size(), false);
}

const KeptDirectory* ProtectedDirectories::Take(std::string_view name) {
  for (std::size_t i = 0; i < directories_.size(); ++i) {
    if (!taken_[i] && ListedText(directories_[i].name) == name) {
      taken_[i] = true;
      return &directories_[i];
    }
  }
  return nullptr;
}

std::vector<const KeptDirectory*> ProtectedDirectories::Untaken() const {
  std::vector<const KeptDirectory*> untaken;
  for (std::size_t i = 0; i < directories_.size(); ++i) {
    if (!taken_[i]) untaken.push_back(&directories_[i]);
  }
  return untaken;
}

}  // namespace kv::phonebook
