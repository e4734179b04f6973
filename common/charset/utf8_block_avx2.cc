#include "common/charset/utf8_block_avx2.h"

#if defined(KV_AVX2_ROADS)

#include <immintrin.h>

#include <array>

namespace kv {
namespace {

// For every set of kept bytes among eight (bit i for byte i), where each
// kept byte comes from: the shuffle that moves them to the front, in order.
// The places after them take byte 0, whatever it is: they are written
// over by what follows.
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakeGathers() {
  std::array<std::array<std::uint8_t, 8>, 256> gathers{};
  for (unsigned kept = 0; kept < 256; ++kept) {
    unsigned to = 0;
    for (unsigned from = 0; from < 8; ++from) {
      if ((kept >> from & 1) != 0) gathers[kept][to++] = static_cast<std::uint8_t>(from);
    }
  }
  return gathers;
}
alignas(64) constexpr std::array<std::array<std::uint8_t, 8>, 256> kGathers = MakeGathers();

using Vector = __m256i;

__attribute__((target("avx2"))) inline Vector Load(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const Vector*>(bytes));
}

__attribute__((target("avx2"))) inline std::uint32_t Mask(Vector bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// Each byte's character through the rows, where the byte is a lead of one
// of them and `next` holds the byte after it; 0 everywhere else.
__attribute__((target("avx2"))) inline Vector Lookup(Vector bytes, Vector next,
                                                     const LeadRows& rows) {
  const Vector index = _mm256_and_si256(next, _mm256_set1_epi8(0x0F));
  // The quarter a continuation's bits 4 and 5 choose, as the top bit of a
  // byte (what a blend looks at).
  const Vector bit4 = _mm256_slli_epi16(next, 3);
  const Vector bit5 = _mm256_slli_epi16(next, 2);
  Vector found = _mm256_setzero_si256();
  for (int row = 0; row < rows.count; ++row) {
    const auto* quarters = reinterpret_cast<const Vector*>(rows.quarters[row]);
    const Vector low =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(_mm256_load_si256(quarters), index),
                           _mm256_shuffle_epi8(_mm256_load_si256(quarters + 1), index), bit4);
    const Vector high =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(_mm256_load_si256(quarters + 2), index),
                           _mm256_shuffle_epi8(_mm256_load_si256(quarters + 3), index), bit4);
    const Vector lead =
        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(rows.leads[row])));
    found = _mm256_or_si256(found, _mm256_and_si256(lead, _mm256_blendv_epi8(low, high, bit5)));
  }
  return found;
}

// Writes the bytes of the sixteen at `bytes` that `kept` marks, in order,
// and moves `write` past them; writes eight bytes for each eight looked at.
__attribute__((target("avx2"))) inline void Gather16(__m128i bytes, std::uint32_t kept,
                                                     char*& write) {
  const std::uint32_t first = kept & 0xFF, second = kept >> 8 & 0xFF;
  const __m128i low = _mm_shuffle_epi8(
      bytes, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kGathers[first].data())));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(write), low);
  write += __builtin_popcount(first);
  const __m128i high =
      _mm_shuffle_epi8(_mm_srli_si128(bytes, 8),
                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kGathers[second].data())));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(write), high);
  write += __builtin_popcount(second);
}

}  // namespace

__attribute__((target("avx2"))) std::size_t Utf8BlockAvx2(const std::uint8_t* from,
                                                          const LeadRows& rows, char* write,
                                                          std::size_t& written) {
  const Vector bytes[2] = {Load(from), Load(from + 32)};
  const Vector next[2] = {Load(from + 1), Load(from + 33)};
  // Continuation bytes (0x80 to 0xBF) are the signed bytes below -64; the
  // leads of longer sequences (0xE0 and up), those from -32 to -1.
  const Vector continuation = _mm256_set1_epi8(-64);
  const Vector long_lead = _mm256_set1_epi8(-33);
  std::uint64_t high = 0, continues = 0, followed = 0, longer = 0;
  for (int half = 0; half < 2; ++half) {
    const int shift = 32 * half;
    high |= std::uint64_t{Mask(bytes[half])} << shift;
    continues |= std::uint64_t{Mask(_mm256_cmpgt_epi8(continuation, bytes[half]))} << shift;
    followed |= std::uint64_t{Mask(_mm256_cmpgt_epi8(continuation, next[half]))} << shift;
    longer |= std::uint64_t{Mask(_mm256_cmpgt_epi8(bytes[half], long_lead))} << shift;
  }
  // Every lead followed by a continuation, every continuation after a lead,
  // and no longer sequence: the block holds ASCII and 2-byte sequences only.
  const std::uint64_t leads = high & ~continues;
  if ((longer & high) != 0 || (leads & ~followed) != 0 || continues != leads << 1) return 0;
  Vector converted[2];
  for (int half = 0; half < 2; ++half) {
    const Vector found = Lookup(bytes[half], next[half], rows);
    const std::uint64_t unanswered =
        std::uint64_t{Mask(_mm256_cmpeq_epi8(found, _mm256_setzero_si256()))} << (32 * half);
    if ((unanswered & leads) != 0) return 0;
    // ASCII stays as it is; a lead becomes the page's byte.
    converted[half] = _mm256_blendv_epi8(bytes[half], found, bytes[half]);
  }
  const std::uint64_t kept = ~continues;
  char* out = write;
  for (int half = 0; half < 2; ++half) {
    const std::uint32_t half_kept = static_cast<std::uint32_t>(kept >> (32 * half));
    Gather16(_mm256_castsi256_si128(converted[half]), half_kept & 0xFFFF, out);
    Gather16(_mm256_extracti128_si256(converted[half], 1), half_kept >> 16, out);
  }
  written = static_cast<std::size_t>(out - write);
  return 64 + static_cast<std::size_t>(leads >> 63);
}

}  // namespace kv

#else

namespace kv {

std::size_t Utf8BlockAvx2(const std::uint8_t*, const LeadRows&, char*, std::size_t& written) {
  written = 0;
  return 0;
}

}  // namespace kv

#endif
