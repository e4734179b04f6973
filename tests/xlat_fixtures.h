// Windows XLAT file fixtures shared by the Mapforge tests.
#ifndef KV_TESTS_XLAT_FIXTURES_H_
#define KV_TESTS_XLAT_FIXTURES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::test {

// A 320-byte table that changes nothing: byte i is i for the codes 0 to 31,
// byte 32 + i is 128 + i for the codes 128 to 255, and the 160 unused bytes
// are 0xEE (any value: they are never looked at).
inline std::string IdentityTable() {
  std::string table;
  for (int code = 0; code < 32; ++code) table.push_back(static_cast<char>(code));
  for (int code = 128; code < 256; ++code) table.push_back(static_cast<char>(code));
  table.append(160, '\xEE');
  return table;
}

// An XLAT file: the length word (the bytes after it), the table id, the table.
inline std::string XlatFile(std::uint16_t table_id, std::string_view table) {
  std::string file;
  const std::size_t length = table.size() + 2;
  file.push_back(static_cast<char>(length & 0xFF));
  file.push_back(static_cast<char>((length >> 8) & 0xFF));
  file.push_back(static_cast<char>(table_id & 0xFF));
  file.push_back(static_cast<char>(table_id >> 8));
  file.append(table);
  return file;
}

}  // namespace kv::test

#endif  // KV_TESTS_XLAT_FIXTURES_H_
