#include "phonebook/phonebook_format.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace kv::phonebook {

std::string_view ShortString::Value() const { return {text, std::strlen(text)}; }

std::uint16_t CollectionLimit(std::int16_t count) {
  // C division truncates toward zero, so a count of 0 gives 10.
  return static_cast<std::uint16_t>((count - 1) / 10 * 10 + 10);
}

bool ReadShortString(ByteReader& in, ShortString& out) {
  int length = in.Get();
  if (length == ByteReader::kEnd) {
    out.length = 0;
    out.text[0] = '\0';
    return false;
  }
  out.length = static_cast<std::uint8_t>(length);
  // The field buffer has room for a whole block: most texts are short.
  bool complete = in.ReadPadded(out.text, out.length);
  out.text[complete ? out.length : 0] = '\0';
  return complete;
}

bool ReadCollectionHeader(ByteReader& in, CollectionHeader& out) {
  std::uint16_t count = 0;
  bool complete = in.ReadWord(out.type) && in.ReadWord(count) && in.ReadWord(out.limit) &&
                  in.ReadWord(out.delta);
  out.count = static_cast<std::int16_t>(count);
  return complete;
}

bool ReadEntryCollectionHeader(ByteReader& in, CollectionHeader& out, bool& present) {
  out = CollectionHeader{};
  present = false;
  if (!in.ReadWord(out.type)) return false;
  if (out.type == 0) return true;
  present = true;
  std::uint16_t count = 0;
  bool complete = in.ReadWord(count) && in.ReadWord(out.limit) && in.ReadWord(out.delta);
  out.count = static_cast<std::int16_t>(count);
  return complete;
}

bool ReadDirectoryRecord(ByteReader& in, DirectoryRecord& out) {
  std::uint16_t type;
  return in.ReadWord(type) && ReadShortString(in, out.name) && ReadShortString(in, out.field1) &&
         ReadShortString(in, out.field2) && ReadShortString(in, out.password);
}

bool ReadFlagByte(ByteReader& in) { return in.Get() != ByteReader::kEnd; }

std::size_t ParseEntryRecordChecked(const std::uint8_t* bytes, std::size_t size, EntryView& entry) {
  std::size_t at = 2;  // the type word
  for (std::string_view* text : {&entry.t_field, &entry.name, &entry.field1, &entry.field2}) {
    if (at >= size) return 0;
    const std::size_t length = bytes[at++];
    if (length > size - at) return 0;
    *text = {reinterpret_cast<const char*>(bytes + at), length};
    at += length;
  }
  return at;
}

void WriteShortString(ByteSink& out, std::string_view text) {
  assert(text.size() <= kMaxTextLength);
  out.WriteByte(static_cast<std::uint8_t>(text.size()));
  out.Write(text);
}

void EncodeCollectionHeader(std::int16_t count, std::uint8_t (&bytes)[kCollectionHeaderSize]) {
  const std::uint16_t words[] = {kCollectionType, static_cast<std::uint16_t>(count),
                                 CollectionLimit(count), kCollectionDelta};
  static_assert(sizeof words == kCollectionHeaderSize);
  for (std::size_t i = 0; i < 4; ++i) StoreLittle16(bytes + 2 * i, words[i]);
}

void WriteCollectionHeader(ByteSink& out, std::int16_t count) {
  std::uint8_t bytes[kCollectionHeaderSize];
  EncodeCollectionHeader(count, bytes);
  out.Write(bytes, sizeof bytes);
}

void WriteDirectoryRecord(ByteSink& out, std::string_view name, std::string_view field1,
                          std::string_view field2, std::string_view password) {
  out.WriteWord(kDirectoryType);
  WriteShortString(out, name);
  WriteShortString(out, field1);
  WriteShortString(out, field2);
  WriteShortString(out, password);
}

namespace {

std::uint8_t* EncodeShortString(std::uint8_t* out, std::string_view text, bool padded) {
  assert(text.size() <= kMaxTextLength);
  // Never past the record's room, whatever a caller passed.
  const std::size_t length = std::min(text.size(), kMaxTextLength);
  *out++ = static_cast<std::uint8_t>(length);
  if (padded && length <= kScanBlock) {
    std::memcpy(out, text.data(), kScanBlock);
  } else if (length != 0) {
    std::memcpy(out, text.data(), length);
  }
  return out + length;
}

}  // namespace

void WriteEntryRecord(ByteSink& out, std::string_view t_field, std::string_view name,
                      std::string_view field1, std::string_view field2) {
  // Entries are most of a phone book: each goes out in one write, put
  // together here.
  std::uint8_t record[kMaxEntryRecordSize];
  const std::uint8_t* end = EncodeEntryRecord(record, {t_field, name, field1, field2});
  out.Write(record, static_cast<std::size_t>(end - record));
}

std::uint8_t* EncodeEntryRecord(std::uint8_t* out, const EntryView& entry, bool padded) {
  StoreLittle16(out, kEntryType);
  out += 2;
  // One text after the other, each read from the view where it stands: a
  // copy of the views would be read back before its stores are done.
  out = EncodeShortString(out, entry.t_field, padded);
  out = EncodeShortString(out, entry.name, padded);
  out = EncodeShortString(out, entry.field1, padded);
  return EncodeShortString(out, entry.field2, padded);
}

void WriteSubDirEntry(ByteSink& out) {
  WriteEntryRecord(out, kSubDirTField, kSubDirName, kSubDirField1, {});
}

void WriteFlagByte(ByteSink& out) { out.WriteByte(kFlagByte); }

}  // namespace kv::phonebook
