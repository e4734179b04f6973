#include "phonebook/listing_writer.h"

#include <cassert>
#include <cstring>
#include <memory>

#include "common/io/byte_scan.h"
#include "common/io/dos_text.h"

namespace kv::phonebook {
namespace {

// Text is appended in pieces of at most this many bytes, so that a piece
// fits the buffer even when each of its bytes is an LF that becomes CR LF.
// Values are short strings: one piece each.
constexpr std::size_t kPieceLength = 256;

// The index of the first zero byte or LF among the `size` bytes at `bytes`,
// or `size`; the bytes may be read a whole block past their end.
std::size_t FirstSpecial(const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t at = 0;; at += kScanBlock) {
    std::uint64_t mask = ByteBlock(bytes + at).EqualAny(0, kLf);
    const std::size_t left = size - at;
    if (left < kScanBlock) mask &= (std::uint64_t{1} << left) - 1;
    if (mask != 0) return at + LowestBit(mask);
    if (left <= kScanBlock) return size;
  }
}

}  // namespace

// The buffer is not zeroed: a small listing touches only the pages it fills.
ListingWriter::ListingWriter(ByteSink& sink) : sink_(sink), buffer_(new std::uint8_t[kCapacity]) {}

void ListingWriter::Header(Origin origin, std::string_view program, std::string_view version,
                           std::string_view charset) {
  Line("; *** Korvane Phonebook ***");
  Append(origin == Origin::kDecompiled ? "; decompiled by " : "; imported by ");
  Append(program);
  Append(" ");
  Append(version);
  Line(" ");
  if (!charset.empty()) {
    Append("; charset: ");  // kCharsetLine, which compiling looks for
    Line(charset);
  }
  Line();
}

// Tag lines are most of a listing: the value is scanned for the zero byte
// that ends it and for LF (written as CR LF), and copied as it is up to the
// first of them; most values have neither, and most are short enough that
// one copy of a whole block, which costs less than one of their own length,
// takes them.
void ListingWriter::Tagged(char tag, std::string_view value) {
  assert(value.size() <= kPieceLength);
  static_assert(3 + 2 * kPieceLength + 2 + kScanBlock <= kSlack, "a tagged line fits the slack");
  Room(3 + 2 * value.size() + 2 + kScanBlock);
  char* text = Data() + used_ + 3;
  text[-3] = tag;
  text[-2] = ':';
  text[-1] = ' ';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
  const std::size_t special = FirstSpecial(bytes, value.size());
  if (special <= kScanBlock) {
    std::memcpy(text, bytes, kScanBlock);  // a fixed size costs less; the slack takes it
  } else {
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

void ListingWriter::OptionalField(char tag, std::uint8_t length, std::string_view value) {
  // The length byte decides, not the text: a field that starts with a zero
  // byte still gets its (empty) line.
  if (length != 0) Tagged(tag, value);
}

void ListingWriter::Line(std::string_view text) {
  Append(text);
  EndLine();
  FlushIfFull();
}

void ListingWriter::Flush() {
  if (used_ == 0) return;
  sink_.Write(buffer_.get(), used_);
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
