#include "phonebook/listing_writer.h"

#include <string>

namespace kv::phonebook {

void ListingWriter::Header(std::string_view program, std::string_view version) {
  text_.Line("; *** Korvane Phonebook ***");
  text_.Write("; decompiled by ");
  text_.Write(program);
  text_.Write(" ");
  text_.Write(version);
  text_.Line(" ");
  text_.Line();
}

void ListingWriter::Tagged(char tag, std::string_view value) {
  const char prefix[3] = {tag, ':', ' '};
  text_.Write({prefix, sizeof prefix});
  text_.Line(value);
}

void ListingWriter::OptionalField(char tag, std::uint8_t length, std::string_view value) {
  // The length byte decides, not the text: a field that starts with a zero
  // byte still gets its (empty) line.
  if (length != 0) Tagged(tag, value);
}

}  // namespace kv::phonebook
