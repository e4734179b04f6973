/*
 * Turns one phone book entry and its directory into a vCard 3.0 or 4.0 card appended to a string.
 * Property and OptionalProperty escape a value and hand the whole content line to AppendFolded,
 * which cuts it into CR LF lines; AppendVcard writes the card's lines in a fixed order between
 * BEGIN and END.
 */
#include "contacts/vcard_writer.h"

#include <string>

#include "common/charset/utf8.h"

namespace kv::phonebook {
namespace {

// Appends "NAME:value" folded, the value escaped.
void Property(std::string_view name, std::string_view value, std::string& out) {
  AppendFolded(std::string(name) + ":" + VcardEscape(value), out);
}

void OptionalProperty(std::string_view name, std::string_view value, std::string& out) {
  if (!value.empty()) Property(name, value, out);
}

}  // namespace

std::string VcardEscape(std::string_view text) {
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\':
      case ',':
      case ';':
        escaped += '\\';
        escaped += c;
        break;
      case '\r':
        // A CR followed by LF yields a single \n: "a\r\nb" becomes a\nb, not a\n\nb.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF is one line break
        escaped += "\\n";
        break;
      case '\n':
        escaped += "\\n";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void AppendFolded(std::string_view line, std::string& out) {
  std::size_t room = kVcardLineOctets;
  while (line.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(line[cut]))) --cut;
    if (cut == 0) cut = room;  // no character starts here: not UTF-8, cut anyway
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    // Continuation lines start with a space, so 74 octets of text keep them at 75.
    room = kVcardLineOctets - 1;
  }
  out.append(line);
  out += "\r\n";
}

void AppendVcard(const ContactDirectory& directory, const ContactEntry& entry, std::string_view uid,
                 VcardVersion version, std::string& out) {
  const bool v4 = version == VcardVersion::k40;
  out += "BEGIN:VCARD\r\n";
  out += v4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
  Property("FN", ShownName(entry), out);
  // In 3.0 an empty name still writes "N:;;;;".
  if (!v4 || !entry.name.empty()) AppendFolded("N:" + VcardEscape(entry.name) + ";;;;", out);
  OptionalProperty(v4 ? "TEL;VALUE=text" : "TEL", entry.t_field, out);
  OptionalProperty("NOTE", NoteText(entry), out);
  Property("CATEGORIES", directory.name, out);
  AppendFolded("UID:urn:uuid:" + std::string(uid), out);
  OptionalProperty("X-KV-FIELD1", entry.field1, out);
  OptionalProperty("X-KV-FIELD2", entry.field2, out);
  OptionalProperty("X-KV-DIR-FIELD1", directory.field1, out);
  OptionalProperty("X-KV-DIR-FIELD2", directory.field2, out);
  // A place of 1 (or less) writes nothing.
  if (directory.place > 1) Property("X-KV-DIR-PLACE", std::to_string(directory.place), out);
  if (entry.name.empty()) Property("X-KV-EMPTY-NAME", "TRUE", out);
  // Only the name is escaped, so a ';' in it cannot add a component: directory 3, entry 12, name
  // "Work" gives X-KV-PLACE:3;12;Work.
  AppendFolded("X-KV-PLACE:" + std::to_string(directory.number) + ";" +
                   std::to_string(entry.number) + ";" + VcardEscape(directory.name),
               out);
  out += "END:VCARD\r\n";
}

}  // namespace kv::phonebook
