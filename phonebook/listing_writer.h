// The phone book listing as decompiling writes it: a DOS text file of
// comments (';'), empty lines and tagged lines "X: value", where X is D
// (directory name), N (entry name), T (entry T field), 1 or 2 (field 1 and
// field 2 of directories and entries alike). Values are written byte for
// byte up to their first zero byte, an LF inside a value as CR LF.
#ifndef KV_PHONEBOOK_LISTING_WRITER_H_
#define KV_PHONEBOOK_LISTING_WRITER_H_

#include <string_view>

#include "common/dos_text.h"

namespace kv::phonebook {

inline constexpr std::string_view kSeparatorLine = ";============================================";

class ListingWriter {
 public:
  explicit ListingWriter(ByteSink& sink) : sink_(sink), text_(sink) {}

  // The two comment lines and the empty line that open a listing.
  void Header(std::string_view program, std::string_view version);
  void Separator() { text_.Line(kSeparatorLine); }
  // "X: value"
  void Tagged(char tag, std::string_view value);
  // A tagged line for a field 1 or 2, left out when the field is empty.
  void OptionalField(char tag, std::uint8_t length, std::string_view value);
  void Line(std::string_view text = {}) { text_.Line(text); }

 private:
  ByteSink& sink_;
  DosTextWriter text_;
};

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_LISTING_WRITER_H_
