#include "phonebook/listing_writer.h"

#include <cstring>
#include <string>

namespace kv::phonebook {
namespace {

// Values come from short strings; a longer one is written piece by piece.
constexpr std::size_t kMaxValue = 255;

}  // namespace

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
  if (value.size() > kMaxValue) {
    const char prefix[3] = {tag, ':', ' '};
    text_.Write({prefix, sizeof prefix});
    text_.Line(value);
    return;
  }
  // Tag lines are most of a listing: each goes out in one write, put
  // together here with every LF of the value as CR LF.
  char line[3 + 2 * kMaxValue + 2];
  char* end = line;
  *end++ = tag;
  *end++ = ':';
  *end++ = ' ';
  for (std::size_t lf = value.find(kLf); lf != std::string_view::npos; lf = value.find(kLf)) {
    std::memcpy(end, value.data(), lf);
    end += lf;
    *end++ = kCr;
    *end++ = kLf;
    value.remove_prefix(lf + 1);
  }
  if (!value.empty()) std::memcpy(end, value.data(), value.size());
  end += value.size();
  *end++ = kCr;
  *end++ = kLf;
  sink_.Write(line, static_cast<std::size_t>(end - line));
}

void ListingWriter::OptionalField(char tag, std::uint8_t length, std::string_view value) {
  // The length byte decides, not the text: a field that starts with a zero
  // byte still gets its (empty) line.
  if (length != 0) Tagged(tag, value);
}

}  // namespace kv::phonebook
