#include "phonebook/listing_writer.h"

#include <algorithm>
#include <cstring>

#include "common/io/byte_scan.h"
#include "common/io/dos_text.h"

namespace kv::phonebook {
namespace {

// Text is appended in pieces of at most this many bytes, so that a piece
// fits the buffer even when each of its bytes is an LF that becomes CR LF.
// Values are short strings: one piece each.
constexpr std::size_t kPieceLength = 256;

}  // namespace

ListingWriter::ListingWriter(ByteSink& sink) : buffer_(sink, kCapacity) {}

void ListingWriter::Header(std::string_view program, std::string_view version) {
  Line("; *** Korvane Phonebook ***");
  Append("; decompiled by ");
  Append(program);
  Append(" ");
  Append(version);
  Line(" ");
  Line();
}

void ListingWriter::Tagged(char tag, std::string_view value, std::size_t readable) {
  static_assert(3 + 2 * kPieceLength + 2 + kScanBlock <= kSlack, "a tagged line fits the slack");
  if (value.size() > kPieceLength) {  // no short string: the slower road
    Room(3);
    Data()[used_++] = tag;
    Data()[used_++] = ':';
    Data()[used_++] = ' ';
    Line(value.substr(0, value.find('\0')));
    return;
  }
  // Tag lines are most of a listing: the value is scanned for the zero byte
  // that ends it and for LF (written as CR LF), and copied as it is up to
  // the first of them; most values have neither.
  readable = std::max(readable, value.size());
  Room(3 + 2 * value.size() + 2 + kScanBlock);
  char* start = Data() + used_;
  start[0] = tag;
  start[1] = ':';
  start[2] = ' ';
  char* text = start + 3;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
  const std::size_t special = FindFirst(bytes, value.size(), readable, ValueSpecials);
  if (special <= kScanBlock && readable >= kScanBlock) {
    std::memcpy(text, bytes, kScanBlock);  // a fixed size costs less; the slack takes it
  } else if (special != 0) {
    std::memcpy(text, bytes, special);
  }
  char* end = text + special;
  if (special < value.size() && value[special] == kLf) {
    const std::string_view rest = value.substr(special);
    end = CopyAsDosText(rest.substr(0, rest.find('\0')), end);
  }
  *end++ = kCr;
  *end++ = kLf;
  used_ = static_cast<std::size_t>(end - Data());
  FlushIfFull();
}

void ListingWriter::PlainTagged(char tag, std::string_view value, std::size_t readable) {
  Room(3 + value.size() + 2 + kScanBlock);
  char* text = Data() + used_ + 3;
  text[-3] = tag;
  text[-2] = ':';
  text[-1] = ' ';
  if (value.size() <= kScanBlock && readable >= kScanBlock) {
    std::memcpy(text, value.data(), kScanBlock);  // the slack takes the rest
  } else if (!value.empty()) {
    std::memcpy(text, value.data(), value.size());
  }
  char* end = text + value.size();
  *end++ = kCr;
  *end++ = kLf;
  used_ = static_cast<std::size_t>(end - Data());
  FlushIfFull();
}

void ListingWriter::OptionalField(char tag, std::uint8_t length, std::string_view value,
                                  std::size_t readable) {
  // The length byte decides, not the text: a field that starts with a zero
  // byte still gets its (empty) line.
  if (length != 0) Tagged(tag, value, readable);
}

void ListingWriter::Line(std::string_view text) {
  Append(text);
  EndLine();
  FlushIfFull();
}

void ListingWriter::Flush() {
  if (used_ == 0) return;
  buffer_.Hand(used_);
  used_ = 0;
}

void ListingWriter::Append(std::string_view text) {
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, kPieceLength);
    text.remove_prefix(piece.size());
    Room(2 * piece.size());
    const char* end = CopyAsDosText(piece, Data() + used_);
    used_ = static_cast<std::size_t>(end - Data());
  }
}

}  // namespace kv::phonebook
