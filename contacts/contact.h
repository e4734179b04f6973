// A phone book's directories and entries as the contact exports show them,
// and as the contact imports gather them: texts in UTF-8.
#ifndef KV_PHONEBOOK_CONTACT_H_
#define KV_PHONEBOOK_CONTACT_H_

#include <string>

namespace kv::phonebook {

struct ContactDirectory {
  std::string name;
  std::string field1;
  std::string field2;
  // 1 for the first directory of this name in the phone book, 2 for the
  // second, and so on.
  int place = 1;
  // Its place among all directories of the phone book, from 1.
  int number = 1;
};

struct ContactEntry {
  std::string name;
  std::string t_field;
  std::string field1;
  std::string field2;
  // Among the entries of this name in its directory, as above.
  int place = 1;
  // Its place among the entries of its directory (the Sub-Dir entry left
  // out), from 1.
  int number = 1;
};

// The name a contact is shown by: the entry's name, else its T field, else
// "?" (a contact needs one).
inline const std::string& ShownName(const ContactEntry& entry) {
  static const std::string kNoName = "?";
  if (!entry.name.empty()) return entry.name;
  return entry.t_field.empty() ? kNoName : entry.t_field;
}

// Field 1 and field 2, those not empty, joined by a line break: a note.
inline std::string NoteText(const ContactEntry& entry) {
  if (entry.field1.empty()) return entry.field2;
  if (entry.field2.empty()) return entry.field1;
  return entry.field1 + "\n" + entry.field2;
}

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CONTACT_H_
