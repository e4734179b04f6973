// The benchmark's printed report.
#ifndef KV_BENCH_REPORT_H_
#define KV_BENCH_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bench/inputs.h"

namespace kv::bench {

// Peak memory allowed for every program, and how far the peaks for the
// small and the large inputs may lie apart and still count as the same.
inline constexpr long kMemoryTargetKib = 8 * 1024;
inline constexpr long kSameMemoryKib = 256;

// What one conversion measured on one size of input; times are medians.
struct Figures {
  std::string name;
  std::uint64_t input_bytes = 0;
  std::uint64_t output_bytes = 0;
  double program_seconds = 0;
  double cp_sync_seconds = 0;
  double cp_seconds = 0;
  long peak_kib = 0;  // the largest of the timed runs
  long cp_peak_kib = 0;
  double time_target = 0;  // largest ratio to cp+sync allowed; 0 for none

  double RatioToCpSync() const { return program_seconds / cp_sync_seconds; }
  double RatioToCp() const { return program_seconds / cp_seconds; }
};

void PrintPreamble(const std::string& work, int runs);
void PrintInputs(const char* label, const PhoneBookStats& book, std::uint64_t listing_bytes,
                 std::uint64_t xlt_bytes, std::uint64_t xlat_bytes);
void PrintFigures(const std::vector<Figures>& figures);
void PrintGrowth(const std::vector<Figures>& small, const std::vector<Figures>& large);
// One line per conversion: met or MISSED for each target.
void PrintTargets(const std::vector<Figures>& small, const std::vector<Figures>& large);

}  // namespace kv::bench

#endif  // KV_BENCH_REPORT_H_
