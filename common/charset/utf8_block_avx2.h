// A block of UTF-8 converted to a single-byte code page thirty-two bytes at
// a time, on processors with AVX2: the wider road of the tables from UTF-8
// (charset_table.cc), chosen at run time. Builds without it (not x86-64,
// the Windows build, KV_PLAIN_SCAN) take the portable road alone.
//
// Only blocks of ASCII and the 2-byte characters of a few lead bytes are
// converted here; a block with anything else (a longer sequence, a lead
// whose row is not here, a character the page lacks, bytes that are not
// valid UTF-8) is left, untouched, to the scalar loop of the tables.
#ifndef KV_COMMON_CHARSET_UTF8_BLOCK_AVX2_H_
#define KV_COMMON_CHARSET_UTF8_BLOCK_AVX2_H_

#include <cstddef>
#include <cstdint>

#include "common/io/byte_scan.h"

namespace kv {

// The page's 2-byte characters of up to kLeadRows lead bytes: for each
// lead, the page's byte for every continuation byte (by its low six bits),
// 0 where the page has none or where the tables leave the character to the
// general converter. Each quarter of a row (sixteen continuations) is held
// twice over, as one 32-byte register loads it.
struct LeadRows {
  static constexpr int kLeadRows = 3;
  int count = 0;                       // rows in use
  std::uint8_t leads[kLeadRows] = {};  // the lead byte of each row
  alignas(32) std::uint8_t quarters[kLeadRows][4][32] = {};
};

// Converts the 64-byte block at `from` (bytes up to from[64] may be read)
// to `write` (with room for 64 bytes: eight are stored at a time, the
// places past the bytes written hold anything), and returns how many
// bytes of input it took: 64, or 65 when a 2-byte character ends past the
// block; `written` gets the bytes written. Returns 0 (nothing written) when
// the block holds what `rows` do not answer, or begins with a continuation
// byte. Only where ProcessorHasAvx2() (common/io/byte_scan.h).
std::size_t Utf8BlockAvx2(const std::uint8_t* from, const LeadRows& rows, char* write,
                          std::size_t& written);

}  // namespace kv

#endif  // KV_COMMON_CHARSET_UTF8_BLOCK_AVX2_H_
