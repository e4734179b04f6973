// UTF-8 Russian text to code page 866, for the tools that make sample and
// benchmark data: ASCII, the Cyrillic letters, Ё, ё and №. The programs
// themselves never convert character sets.
#ifndef KV_EXAMPLES_CP866_H_
#define KV_EXAMPLES_CP866_H_

#include <string>
#include <string_view>

namespace kv::examples {

inline std::string Cp866(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    unsigned code = (byte & 0x0Fu) << 12;
    if (byte < 0xE0) {
      code = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    } else {
      code |= (static_cast<unsigned char>(utf8[++i]) & 0x3Fu) << 6;
      code |= static_cast<unsigned char>(utf8[++i]) & 0x3Fu;
    }
    unsigned cp866 = code == 0x2116  ? 0xFC                 // №
                     : code == 0x401 ? 0xF0                 // Ё
                     : code == 0x451 ? 0xF1                 // ё
                     : code < 0x430  ? code - 0x410 + 0x80  // А..Я
                     : code < 0x440  ? code - 0x430 + 0xA0  // а..п
                                     : code - 0x440 + 0xE0;  // р..я
    out.push_back(static_cast<char>(cp866));
  }
  return out;
}

}  // namespace kv::examples

#endif  // KV_EXAMPLES_CP866_H_
