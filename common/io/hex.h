// Bytes as the messages write them: two upper-case hexadecimal digits
// ("4F"), and the digits read back.
#ifndef KV_COMMON_IO_HEX_H_
#define KV_COMMON_IO_HEX_H_

#include <string>

namespace kv {

// The low eight bits of `byte` as two upper-case hexadecimal digits: "0D".
inline std::string HexByte(unsigned byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4 & 0xFu], kDigits[byte & 0xFu]};
}

// The value of one hexadecimal digit of either case, or -1 for any other
// character.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace kv

#endif  // KV_COMMON_IO_HEX_H_
