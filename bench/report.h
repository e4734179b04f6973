// The benchmark's printed report: ratios of times, each with its spread,
// and the targets they are held to.
#ifndef KV_BENCH_REPORT_H_
#define KV_BENCH_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bench/inputs.h"

namespace kv::bench {

// Peak memory allowed for every program, and how far the peaks for the
// smallest and the largest inputs may lie apart and still count as flat.
inline constexpr long kMemoryTargetKib = 8 * 1024;
inline constexpr long kSameMemoryKib = 256;

// The ratios of the rounds of one comparison: the median, and the first and
// third quartiles as its spread.
struct Ratio {
  double median = 0;
  double low = 0;
  double high = 0;
};
Ratio RatioOf(std::vector<double> ratios);

// One comparison: a conversion against a command that moves the same bytes.
struct Row {
  std::string conversion;  // "decompile", ...
  std::string baseline;    // "cp+sync", "cat, tmpfs", ...
  std::uint64_t input_bytes = 0;
  Ratio ratio;                 // program time / baseline time, round by round
  double program_seconds = 0;  // median
  double target = 0;           // the largest median ratio allowed; 0 for none
  long peak_kib = 0;           // the program's largest peak RSS
};

void PrintPreamble(const std::string& work, const std::string& tmpfs, int runs);
void PrintInputs(const std::string& label, const PhoneBookStats& book, std::uint64_t listing_bytes,
                 std::uint64_t xlt_bytes);
void PrintRows(const std::vector<Row>& rows);
// Every time target, and the memory targets over all sizes: met or MISSED.
// Returns whether all were met.
bool PrintTargets(const std::vector<Row>& rows);

}  // namespace kv::bench

#endif  // KV_BENCH_REPORT_H_
