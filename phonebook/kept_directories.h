// Directories a compile keeps whole instead of compiling them from the
// listing: the password-protected directories of the phone book being
// edited, whose password and entries a listing never shows. The compiler
// asks a KeptDirectories by name for each directory of the listing
// (compile.h); one it gets is written with the old password and the old
// entry collection, byte for byte.
#ifndef KV_PHONEBOOK_KEPT_DIRECTORIES_H_
#define KV_PHONEBOOK_KEPT_DIRECTORIES_H_

#include <string_view>
#include <vector>

namespace kv::phonebook {

// An old directory record, its texts as the book holds them (zero bytes
// included), and its entry collection's bytes as they stand: the header,
// the records and the flag byte, or the single 0 word of an absent one.
struct KeptDirectory {
  std::string_view name;
  std::string_view field1;
  std::string_view field2;
  std::string_view password;
  std::string_view entries;
  int count = 0;  // the collection's count (0 when absent), for the report
  int held = 0;   // its entries besides the Sub-Dir entry
};

// What the compiler asks.
class KeptDirectories {
 public:
  virtual ~KeptDirectories() = default;
  // The directory to write in place of the listing's directory named
  // `name` (its value as the listing holds it), or nullptr: that one is
  // compiled from its lines. Each kept directory is given once.
  virtual const KeptDirectory* Take(std::string_view name) = 0;
};

// The password-protected directories of a phone book, given out by name in
// the book's order (of two with one name, the first first). A name matches
// as the listing shows it: up to its first zero byte.
class ProtectedDirectories : public KeptDirectories {
 public:
  // Those of the phone book `book`, whose bytes must outlive this; of a
  // book that ends inside its structure, those read whole before.
  explicit ProtectedDirectories(std::string_view book);

  const KeptDirectory* Take(std::string_view name) override;
  // Gives every directory out again, for a second compile.
  void Reset() { taken_.assign(directories_.size(), false); }
  // Those not taken, in the book's order.
  std::vector<const KeptDirectory*> Untaken() const;

 private:
  std::vector<KeptDirectory> directories_;
  std::vector<bool> taken_;
};

// A text as a listing shows it: up to its first zero byte.
std::string_view ListedText(std::string_view text);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_KEPT_DIRECTORIES_H_
