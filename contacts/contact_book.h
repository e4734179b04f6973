// What an import gathers from a vCard or CSV file before it is written as a
// listing: directories in the order they first appear, each with its
// entries in file order. Texts are UTF-8; each remembers the line of the
// input it came from, for the errors that name it.
#ifndef KV_PHONEBOOK_CONTACT_BOOK_H_
#define KV_PHONEBOOK_CONTACT_BOOK_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::phonebook {

// The directory of contacts that name none.
inline constexpr char kImportedDirectory[] = "Imported";

struct ImportedText {
  std::string text;
  std::uint64_t line = 0;  // 0: not given
  std::string_view what;   // the property or column, for messages
};

struct ImportedEntry {
  ImportedText name, t_field, field1, field2;
};

struct ImportedDirectory {
  ImportedText name, field1, field2;
  int place = 1;            // among directories of the same name
  bool has_fields = false;  // the fields came from the file (not defaulted)
  std::vector<ImportedEntry> entries;
};

class ImportedBook {
 public:
  std::vector<ImportedDirectory> directories;
  std::uint64_t left_out = 0;     // values a phone book cannot hold
  std::uint64_t line_breaks = 0;  // in notes from other programs, made spaces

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

  // The directory of this name and place, made at the end when new.
  ImportedDirectory& Directory(const ImportedText& name, int place) {
    const auto [at, added] = index_.try_emplace({name.text, place}, directories.size());
    if (added) {
      ImportedDirectory& directory = directories.emplace_back();
      directory.name = name;
      directory.place = place;
    }
    return directories[at->second];
  }

 private:
  std::map<std::pair<std::string, int>, std::size_t> index_;  // into `directories`
};

// The error that stops an import: "Error in line N: text".
struct ImportError {
  std::uint64_t line = 0;
  std::string text;
};

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CONTACT_BOOK_H_
