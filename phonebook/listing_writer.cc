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

// The end of a tagged line whose value (copied to `text`) holds a zero byte
// or an LF at `special`: the value ends at its first zero byte, and each LF
// becomes CR LF.
[[gnu::noinline]] char* EndFromSpecial(char* text, std::string_view value, std::size_t special) {
  char* end = text + special;
  if (special < value.size() && value[special] == kLf) {
    const std::string_view rest = value.substr(special);
    end = CopyAsDosText(rest.substr(0, rest.find('\0')), end);
  }
  end[0] = kCr;
  end[1] = kLf;
  return end + 2;
}

// A tagged line whose value is a block long or longer.
[[gnu::noinline]] char* PutLongTagged(char* text, std::string_view value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
  const std::size_t special = FirstSpecial(bytes, value.size());
  std::memcpy(text, bytes, special <= kScanBlock ? kScanBlock : special);
  return EndFromSpecial(text, value, special);
}

// The zero bytes and LFs among the first `size` bytes at `bytes` (fewer than
// a block; they may be read a whole block far), as a mask. Values are
// scanned a lane of 16 bytes at a time, as far as they reach: most are
// shorter than a lane.
[[gnu::always_inline]] inline std::uint64_t SpecialsOfShort(const std::uint8_t* bytes,
                                                            std::size_t size) {
  constexpr std::size_t kLane = ByteLane::kLane;
  static_assert(4 * kLane == kScanBlock, "four lanes make a block");
  std::uint64_t mask = ByteLane(bytes).EqualAny(0, kLf);
  if (size > kLane) {
    mask |= std::uint64_t{ByteLane(bytes + kLane).EqualAny(0, kLf)} << kLane;
    if (size > 2 * kLane) {
      mask |= std::uint64_t{ByteLane(bytes + 2 * kLane).EqualAny(0, kLf)} << 2 * kLane;
      mask |= std::uint64_t{ByteLane(bytes + 3 * kLane).EqualAny(0, kLf)} << 3 * kLane;
    }
  }
  return mask & ((std::uint64_t{1} << size) - 1);
}

// Writes "X: value" and its line end at `out`, which has room for
// kTaggedRoom bytes, and returns the end. Tag lines are most of a listing:
// the value is scanned for the zero byte that ends it and for LF (written
// as CR LF), and copied as it is up to the first of them. Most values have
// neither and are shorter than a block: one copy of a whole lane, two
// lanes or a block, which costs less than a copy of their own length,
// takes them.
[[gnu::always_inline]] inline char* PutTagged(char* out, char tag, std::string_view value) {
  assert(value.size() <= kPieceLength);
  out[0] = tag;
  out[1] = ':';
  out[2] = ' ';
  char* text = out + 3;
  const std::size_t size = value.size();
  if (size >= kScanBlock) return PutLongTagged(text, value);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
  const std::uint64_t special = SpecialsOfShort(bytes, size);
  constexpr std::size_t kLane = ByteLane::kLane;
  if (size <= kLane) {
    std::memcpy(text, bytes, kLane);
  } else if (size <= 2 * kLane) {
    std::memcpy(text, bytes, 2 * kLane);
  } else {
    std::memcpy(text, bytes, kScanBlock);
  }
  if (special != 0) return EndFromSpecial(text, value, LowestBit(special));
  text[size] = kCr;
  text[size + 1] = kLf;
  return text + size + 2;
}

}  // namespace

// The buffer is not zeroed: a small listing touches only the pages it fills.
ListingWriter::ListingWriter(ByteSink& sink) : sink_(sink), buffer_(kCapacity) {}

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

void ListingWriter::Tagged(char tag, std::string_view value) {
  Room(kTaggedRoom);
  used_ = static_cast<std::size_t>(PutTagged(Data() + used_, tag, value) - Data());
  FlushIfFull();
}

// Entries are most of a listing: one look at the room for all their lines.
void ListingWriter::Entry(std::string_view name, std::string_view t_field, std::string_view field1,
                          std::string_view field2) {
  Room(kEntryRoom);
  char* out = Data() + used_;
  out = PutTagged(out, 'N', name);
  out = PutTagged(out, 'T', t_field);
  if (!field1.empty()) out = PutTagged(out, '1', field1);
  if (!field2.empty()) out = PutTagged(out, '2', field2);
  out[0] = kCr;
  out[1] = kLf;
  used_ = static_cast<std::size_t>(out + 2 - Data());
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

void ListingWriter::FlushBlock() {
  sink_.Write(buffer_.get(), kFlushAt);
  used_ -= kFlushAt;
  std::memcpy(buffer_.get(), buffer_.get() + kFlushAt, used_);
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
