// Stand-ins for characters that a character set lacks: a character of one
// byte that a reader takes for the missing one (Ѓ for Г, « for <), for the
// tables that Mapforge builds from two character sets. A small curated list,
// not a transliteration: one character for one, and nothing for the
// characters that have no close shape (Ђ, ™, §), which become '?'.
#ifndef KV_XLT_LOOKALIKE_H_
#define KV_XLT_LOOKALIKE_H_

#include <cstddef>

namespace kv::xlt {

inline constexpr std::size_t kMaxStandIns = 2;

// The stand-ins of `character` in order of preference, 0 after the last;
// all 0 when it has none.
struct StandIns {
  char32_t choices[kMaxStandIns] = {};
};
StandIns LookalikesOf(char32_t character);

// What stands for a character that has neither a counterpart nor a stand-in.
inline constexpr char32_t kNoLookalike = '?';

}  // namespace kv::xlt

#endif  // KV_XLT_LOOKALIKE_H_
