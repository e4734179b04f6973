// The fuzz targets check properties, not only the absence of crashes; a
// broken property aborts, which libFuzzer reports as a crash with its input.
#ifndef KV_FUZZ_FUZZ_CHECK_H_
#define KV_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

#endif  // KV_FUZZ_FUZZ_CHECK_H_
