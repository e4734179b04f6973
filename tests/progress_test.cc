#include "common/program/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

TEST(ProgressText, ShareBarSizesAndSpeed) {
  struct Case {
    std::uint64_t done;
    std::optional<std::uint64_t> total;
    double seconds;
    int columns;
    std::string line;
  } cases[] = {
      // The bar takes what the figures leave, up to 32 columns.
      {210'500'000, 500'000'000, 2, 79,
       " 42% [#############-------------------] 210.5 MB of 500.0 MB, 105.2 MB/s"},
      {210'500'000, 500'000'000, 2, 55, " 42% [######---------] 210.5 MB of 500.0 MB, 105.2 MB/s"},
      // Too narrow for a bar of 10: none; narrower still, the line is cut.
      {210'500'000, 500'000'000, 2, 49, " 42% 210.5 MB of 500.0 MB, 105.2 MB/s"},
      {210'500'000, 500'000'000, 2, 20, " 42% 210.5 MB of 500"},
      {0, 0, 0, -1, ""},
      // The units, and a file that grew while it was read.
      {1'536, 700'000, 1.5, 79,
       "  0% [--------------------------------] 1.5 kB of 700.0 kB, 1.0 kB/s"},
      {3'000'000'000, 1'500'000'000, 2, 79,
       "100% [################################] 3.0 GB of 1.5 GB, 1.5 GB/s"},
      {999, 0, 0, 79, "100% [################################] 999 B of 0 B, 0 B/s"},
      // A stream: no share and no bar.
      {1'536, std::nullopt, 1.5, 79, "1.5 kB read, 1.0 kB/s"},
      {1'536, std::nullopt, 1.5, 12, "1.5 kB read,"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText(c.done, c.total, c.seconds, c.columns), c.line)
        << c.done << " of " << c.total.value_or(0) << " in " << c.columns << " columns";
  }
}

}  // namespace
}  // namespace kv
