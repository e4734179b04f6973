#include "phonebook/protected_scan.h"

#include "phonebook/phonebook_format.h"
#include "phonebook/phonebook_walk.h"

namespace kv::phonebook {
namespace {

// Counts the protected directories holding entries; stops at a collection
// whose type code says the bytes are no phone book's.
class ProtectedCounter {
 public:
  int count() const { return count_; }

  bool Book(const CollectionHeader& header) { return header.type == kCollectionType; }
  bool Directory(const DirectoryRecord& directory, std::uint64_t /*at*/) {
    locked_ = directory.IsProtected();
    holds_entries_ = false;
    return true;
  }
  bool Entries(const CollectionHeader& entries, bool present) {
    return !present || entries.type == kCollectionType;
  }
  bool Entry(const EntryView& entry, std::uint64_t /*at*/) {
    if (!entry.IsSubDir()) holds_entries_ = true;
    return true;
  }
  bool DirectoryEnd() {
    if (locked_ && holds_entries_) ++count_;
    return true;
  }

 private:
  int count_ = 0;
  bool locked_ = false;
  bool holds_entries_ = false;
};

}  // namespace

std::optional<int> CountProtectedWithEntries(ByteReader& in) {
  ProtectedCounter counter;
  if (WalkPhonebook(in, counter).status != WalkResult::Status::kComplete) return std::nullopt;
  if (in.Peek() != ByteReader::kEnd || in.error() != 0) return std::nullopt;
  return counter.count();
}

}  // namespace kv::phonebook
