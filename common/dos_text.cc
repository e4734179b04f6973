/*
 * Converts LF line ends to DOS line ends on writing, and drops every CR on reading.
 */
#include "common/dos_text.h"

namespace kv {

void DosTextWriter::Write(std::string_view text) {
  for (std::size_t lf = text.find(kLf); lf != std::string_view::npos; lf = text.find(kLf)) {
    sink_.Write(text.substr(0, lf));
    sink_.Write(kLineEnd);
    text.remove_prefix(lf + 1);
  }
  sink_.Write(text);
}

void DosTextWriter::Line(std::string_view text) {
  Write(text);
  EndLine();
}

int DosTextReader::Get() {
  while (!ended_) {
    int byte = reader_.Get();
    // Once ended_ is set, Get() returns kEnd without reading again.
    if (byte == ByteReader::kEnd || byte == kEndOfText) {
      ended_ = true;
    } else if (byte != kCr) {
      return byte;
    }
  }
  return kEnd;
}

}  // namespace kv
