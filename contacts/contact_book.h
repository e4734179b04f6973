// What an import gathers from a vCard or CSV file before it is written as a
// listing: directories in the order they first appear, each with its
// entries. Texts are UTF-8; each remembers the line of the input it came
// from, for the messages that name it. The problems found on the way are
// gathered too (ImportNotes): an import goes on past an error, so that one
// run names them all, and writes nothing when there was one.
#ifndef KV_PHONEBOOK_CONTACT_BOOK_H_
#define KV_PHONEBOOK_CONTACT_BOOK_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/charset/name_display.h"

namespace kv::phonebook {

// The directory of contacts that name none.
inline constexpr char kImportedDirectory[] = "Imported";

// Input text in a message: its control characters shown as '?', so that
// no escape sequence of a file reaches the terminal.
inline std::string Shown(std::string_view text) { return FileNameForTerminal(text, /*utf8=*/true); }

struct ImportedText {
  std::string text;
  std::uint64_t line = 0;  // 0: not given
  std::string_view what;   // the property or column, for messages
};

// An entry's place in the book it was exported from, for the order of the
// import: its directory's place in the high half, its own in the low one.
inline constexpr std::uint64_t kNoOrder = ~std::uint64_t{0};

struct ImportedEntry {
  ImportedText name, t_field, field1, field2;
  std::uint64_t line = 0;          // where its card or row begins
  std::uint64_t order = kNoOrder;  // or kNoOrder: after those that have one
};

// The most entries a directory keeps: one more than a phone book's
// directory holds besides its Sub-Dir entry, so that the one too many is
// there to be named; those after it are only counted (a file of a million
// tiny cards takes no more memory than a directory can use).
inline constexpr std::size_t kMaxKeptEntries = 32767;
// The same for the directories of a book.
inline constexpr std::size_t kMaxKeptDirectories = 32768;

struct ImportedDirectory {
  ImportedText name, field1, field2;
  int place = 1;                          // among directories of the same name
  bool has_fields = false;                // the fields came from the file (not defaulted)
  std::uint64_t fields_line = 0;          // the card they came from, when from a card
  std::uint64_t fields_order = kNoOrder;  // and that card's order
  std::vector<ImportedEntry> entries;
  std::uint64_t entries_not_kept = 0;

  void Add(ImportedEntry&& entry) {
    if (entries.size() < kMaxKeptEntries) {
      entries.push_back(std::move(entry));
    } else {
      ++entries_not_kept;
    }
  }
};

// The first error of an import: "Error in line N: text".
struct ImportError {
  std::uint64_t line = 0;
  std::string text;
};

struct ImportNote {
  std::uint64_t line = 0;
  bool error = true;  // else a warning
  std::string text;
};

// The errors and warnings of one import, each with its line. Only the
// first kKept are kept (a file of a million bad lines would otherwise
// take more memory in messages than in contacts); all are counted.
class ImportNotes {
 public:
  static constexpr std::size_t kKept = 1000;

  void Error(std::uint64_t line, std::string text) { Add(line, true, std::move(text)); }
  void Warning(std::uint64_t line, std::string text) { Add(line, false, std::move(text)); }

  std::uint64_t errors() const { return errors_; }
  std::uint64_t warnings() const { return warnings_; }
  // Those counted but not kept.
  std::uint64_t dropped() const { return errors_ + warnings_ - notes_.size(); }

  // The kept notes in the order of their lines (found order within a
  // line), taken out (count what was dropped before).
  std::vector<ImportNote> TakeInLineOrder() {
    std::stable_sort(notes_.begin(), notes_.end(),
                     [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
    return std::move(notes_);
  }

 private:
  void Add(std::uint64_t line, bool error, std::string text) {
    ++(error ? errors_ : warnings_);
    if (notes_.size() < kKept) notes_.push_back({line, error, std::move(text)});
  }

  std::vector<ImportNote> notes_;
  std::uint64_t errors_ = 0;
  std::uint64_t warnings_ = 0;
};

class ImportedBook {
 public:
  std::vector<ImportedDirectory> directories;
  ImportNotes notes;
  std::uint64_t left_out = 0;     // values a phone book cannot hold
  std::uint64_t line_breaks = 0;  // in notes from other programs, made spaces
  // What another program changed in bookvert's own cards, taken as changed.
  std::uint64_t edited_notes = 0;
  std::uint64_t edited_names = 0;
  std::uint64_t moved = 0;  // cards filed under another group
  std::uint64_t directories_not_kept = 0;

  // A note from another program as one line, as a listing value must be:
  // each line break (CR LF, CR or LF) becomes a space, counted in
  // `line_breaks`.
  std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' && text[i] != '\n') {
        line += text[i];
        continue;
      }
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += ' ';
      ++line_breaks;
    }
    return line;
  }

  // A note of another program (or one edited there) as the entry's two
  // fields, the way the export joins them: its first line is field 1 and
  // the rest field 2 (line breaks made spaces); a note of one line is
  // field 2.
  void NoteFields(const ImportedText& note, ImportedEntry& entry) {
    const std::size_t end = note.text.find_first_of("\r\n");
    entry.field1 = {"", note.line, note.what};
    entry.field2 = {"", note.line, note.what};
    if (end == std::string::npos) {
      entry.field2.text = note.text;
      return;
    }
    std::size_t rest = end + 1;
    if (note.text[end] == '\r' && rest < note.text.size() && note.text[rest] == '\n') ++rest;
    entry.field1.text = note.text.substr(0, end);
    entry.field2.text = OneLine(std::string_view(note.text).substr(rest));
  }

  // The directory of this name and place, made at the end when new. Past
  // kMaxKeptDirectories new directories are only counted, and their
  // entries go to one that is not kept.
  ImportedDirectory& Directory(const ImportedText& name, int place) {
    if (directories.size() >= kMaxKeptDirectories && index_.count({name.text, place}) == 0) {
      ++directories_not_kept;
      return not_kept_;
    }
    const auto [at, added] = index_.try_emplace({name.text, place}, directories.size());
    if (added) {
      ImportedDirectory& directory = directories.emplace_back();
      directory.name = name;
      directory.place = place;
    }
    return directories[at->second];
  }

  // Puts the entries that carry an order in it, within each directory and
  // the directories by their first entry; those without one keep their
  // places after them. No directory is added after this.
  void SortByOrder() {
    index_.clear();
    const auto by_order = [](const ImportedEntry& a, const ImportedEntry& b) {
      return a.order < b.order;
    };
    std::vector<std::pair<std::uint64_t, std::size_t>> keys;
    keys.reserve(directories.size());
    for (ImportedDirectory& directory : directories) {
      std::stable_sort(directory.entries.begin(), directory.entries.end(), by_order);
      const std::uint64_t first = directory.entries.empty() ? kNoOrder : directory.entries[0].order;
      keys.emplace_back(first, keys.size());
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ImportedDirectory> sorted;
    sorted.reserve(directories.size());
    for (const auto& key : keys) sorted.push_back(std::move(directories[key.second]));
    directories = std::move(sorted);
  }

  // The last directory of this name made so far, or nullptr.
  ImportedDirectory* LastNamed(const std::string& name) {
    const auto after = index_.lower_bound({name, 0x7FFFFFFF});
    if (after == index_.begin()) return nullptr;
    const auto at = std::prev(after);
    return at->first.first == name ? &directories[at->second] : nullptr;
  }

 private:
  std::map<std::pair<std::string, int>, std::size_t> index_;  // into `directories`
  ImportedDirectory not_kept_;
};

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CONTACT_BOOK_H_
