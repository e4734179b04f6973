#include "phonebook/kept_directories.h"

#include "phonebook/phonebook_format.h"
#include "phonebook/phonebook_walk.h"

namespace kv::phonebook {
namespace {

// Gathers the protected directories of a book held in memory, their texts
// and entry collections as views into its bytes. Offsets come from the walk:
// a record's texts follow its type word, its collection follows its texts,
// and the collection ends after its last entry and its flag byte.
class ProtectedFinder {
 public:
  ProtectedFinder(std::string_view book, std::vector<KeptDirectory>& found)
      : book_(book), found_(found) {}

  bool Book(const CollectionHeader& /*header*/) { return true; }
  bool Directory(const DirectoryRecord& directory, std::uint64_t at) {
    locked_ = directory.IsProtected();
    kept_ = KeptDirectory();
    std::size_t next = static_cast<std::size_t>(at) + 2;  // past the type word
    const auto text = [&](const ShortString& field) {
      const std::string_view bytes = book_.substr(next + 1, field.length);
      next += 1 + field.length;
      return bytes;
    };
    kept_.name = text(directory.name);
    kept_.field1 = text(directory.field1);
    kept_.field2 = text(directory.field2);
    kept_.password = text(directory.password);
    entries_at_ = next;
    return true;
  }
  bool Entries(const CollectionHeader& entries, bool present) {
    present_ = present;
    kept_.count = present && entries.count > 0 ? entries.count : 0;
    end_ = entries_at_ + (present ? kCollectionHeaderSize : 2);
    return true;
  }
  bool Entry(const EntryView& entry, std::uint64_t at) {
    end_ = static_cast<std::size_t>(at) + 6 + entry.t_field.size() + entry.name.size() +
           entry.field1.size() + entry.field2.size();
    if (!entry.IsSubDir()) ++kept_.held;
    return true;
  }
  bool DirectoryEnd() {
    if (present_) ++end_;  // the collection's flag byte
    if (locked_ && end_ <= book_.size()) {
      kept_.entries = book_.substr(entries_at_, end_ - entries_at_);
      found_.push_back(kept_);
    }
    return true;
  }

 private:
  std::string_view book_;
  std::vector<KeptDirectory>& found_;
  KeptDirectory kept_;
  bool locked_ = false;
  bool present_ = false;
  std::size_t entries_at_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

std::string_view ListedText(std::string_view text) { return text.substr(0, text.find('\0')); }

ProtectedDirectories::ProtectedDirectories(std::string_view book) {
  MemorySource source(book);
  ByteReader in(source);
  ProtectedFinder finder(book, directories_);
  (void)WalkPhonebook(in, finder);  // a book cut short: those read whole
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
