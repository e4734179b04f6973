// Korvane's XLT translation table: a sequence of pairs and nothing else (no
// header, count or terminator); its length is twice the number of pairs.
//
//   u8 code          the character code to be translated
//   u8 replacement   the code that stands for it after translation
//
// Codes that no pair names are left as they are. Nothing forbids two pairs
// for one code or a pair that maps a code to itself; no tool merges pairs.
#ifndef KV_XLT_XLT_FORMAT_H_
#define KV_XLT_XLT_FORMAT_H_

#include <cstdint>

#include "common/io/byte_io.h"

namespace kv::xlt {

struct XltPair {
  std::uint8_t code = 0;
  std::uint8_t replacement = 0;
};

inline void WritePair(ByteSink& out, XltPair pair) {
  const std::uint8_t bytes[2] = {pair.code, pair.replacement};
  out.Write(bytes, 2);
}

}  // namespace kv::xlt

#endif  // KV_XLT_XLT_FORMAT_H_
