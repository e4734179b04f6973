/*
 * Turns the rounds' time ratios into a median and quartiles, and prints the benchmark's text: a
 * preamble, one table per input size and a final list of targets. RatioOf sorts the ratios once
 * and reads three quantiles from them. PrintTargets judges each row that has a target by its
 * median, then checks each conversion's peak memory across its rows and returns whether everything
 * was met.
 */
#include "bench/report.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace kv::bench {
namespace {

double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }
// Peak memory arrives in KiB and is shown in MiB, while input sizes use decimal megabytes.
double Mebibytes(long kib) { return static_cast<double>(kib) / 1024; }
// Memory must be flat from inputs of this size on; a tiny input may need
// less than the buffers a large one fills.
constexpr std::uint64_t kFlatFromBytes = 1000000;

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The value a fraction `at` of the way through the sorted `values`,
// between neighbours where it falls between them.
double Quantile(const std::vector<double>& values, double at) {
  // Interpolates linearly between ranks, so values must be sorted and nonempty. For {1, 2, 3, 4}
  // at 0.25, place is 0.75, giving 1 × 0.25 + 2 × 0.75 = 1.75; a single value comes back
  // unchanged, because above is clamped to the last index.
  const double place = at * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(place);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  const double part = place - static_cast<double>(below);
  return values[below] * (1 - part) + values[above] * part;
}

std::string SizeLabel(std::uint64_t bytes) {
  char text[32];
  // Below 100000 bytes the size is shown in KB with one decimal, so 1000 bytes read "1.0 KB";
  // larger sizes are whole megabytes, so 5000000 bytes read "5 MB".
  if (bytes < 100000) {
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", Megabytes(bytes));
  }
  return text;
}

}  // namespace

// Takes the ratios by value, so sorting leaves the caller's vector untouched; with no ratios it
// returns an empty Ratio.
Ratio RatioOf(std::vector<double> ratios) {
  if (ratios.empty()) return {};
  std::sort(ratios.begin(), ratios.end());
  return {Quantile(ratios, 0.5), Quantile(ratios, 0.25), Quantile(ratios, 0.75)};
}

void PrintPreamble(const std::string& work, const std::string& tmpfs, int runs) {
  std::printf(
      "Korvane tools benchmark\n"
      "Disk work directory: %s; tmpfs work directory: %s\n"
      "Every figure is a ratio of times, program / baseline, over %d interleaved\n"
      "rounds after one untimed round: the median, and in brackets the first and\n"
      "third quartiles of the rounds' ratios (the spread; the machine may be busy).\n"
      "On disk the baseline is cp of the same input followed by `sync COPY` (an\n"
      "fsync), since the programs fsync their output; on tmpfs it is `cat IN > OUT`\n"
      "and, for tabflip, `dd bs=256K conv=swab`, which swaps the bytes of pairs too;\n"
      "a UTF-8 conversion is also set against the plain one it stands for.\n"
      "Every run starts after a sync with its output removed; inputs are cached.\n\n",
      work.c_str(), tmpfs.c_str(), runs);
}

void PrintInputs(const std::string& label, const PhoneBookStats& book, std::uint64_t listing_bytes,
                 std::uint64_t xlt_bytes) {
  std::printf(
      "%s inputs: phone book %s (%d directories, %d protected, %llu entries), "
      "listing %s, XLT table %s\n",
      label.c_str(), SizeLabel(book.bytes).c_str(), book.directories, book.protected_directories,
      static_cast<unsigned long long>(book.entries), SizeLabel(listing_bytes).c_str(),
      SizeLabel(xlt_bytes).c_str());
}

void PrintRows(const std::vector<Row>& rows) {
  std::printf("  %-16s %9s  %-22s %8s  %-15s %8s %9s\n", "conversion", "input", "against", "ratio",
              "(quartiles)", "target", "peak RSS");
  for (const Row& row : rows) {
    // A row whose target is zero or below has no target and shows a dash.
    char target[16] = "-";
    if (row.target > 0) std::snprintf(target, sizeof target, "<= %.1f", row.target);
    std::printf("  %-16s %9s  %-22s %7.2fx  (%.2f - %.2f)    %8s %5.1f MiB\n",
                row.conversion.c_str(), SizeLabel(row.input_bytes).c_str(), row.baseline.c_str(),
                row.ratio.median, row.ratio.low, row.ratio.high, target, Mebibytes(row.peak_kib));
  }
  std::printf("\n");
}

bool PrintTargets(const std::vector<Row>& rows) {
  std::printf("Targets (median ratio; peak RSS <= %.0f MiB, within %ld KiB from 1 MB up):\n",
              Mebibytes(kMemoryTargetKib), kSameMemoryKib);
  bool all_met = true;
  for (const Row& row : rows) {
    // Rows without a target appear only in the tables; a target counts as met when the median
    // ratio is no higher than it.
    if (row.target <= 0) continue;
    const bool met = row.ratio.median <= row.target;
    all_met = all_met && met;
    std::printf("  %-16s %9s  against %-22s %.2fx <= %.1fx  %s\n", row.conversion.c_str(),
                SizeLabel(row.input_bytes).c_str(), row.baseline.c_str(), row.ratio.median,
                row.target, Verdict(met));
  }
  // Memory: each conversion's peaks over the sizes it ran at.
  std::map<std::string, std::pair<long, long>> peaks;  // smallest and largest
  // Groups rows by conversion name alone, so disk and tmpfs rows and every baseline of one
  // conversion share a single range. Rows with no recorded peak or with an input under 1 MB are
  // left out.
  for (const Row& row : rows) {
    if (row.peak_kib == 0 || row.input_bytes < kFlatFromBytes) continue;
    auto [it, fresh] = peaks.try_emplace(row.conversion, row.peak_kib, row.peak_kib);
    if (fresh) continue;
    it->second.first = std::min(it->second.first, row.peak_kib);
    it->second.second = std::max(it->second.second, row.peak_kib);
  }
  for (const auto& [name, range] : peaks) {
    const bool small_enough = range.second <= kMemoryTargetKib;
    // Flat means the largest and smallest peaks differ by at most kSameMemoryKib; for example,
    // peaks of 3000 and 3500 KiB differ by 500.
    const bool flat = range.second - range.first <= kSameMemoryKib;
    all_met = all_met && small_enough && flat;
    std::printf("  %-16s peak RSS %.1f to %.1f MiB: small %s, flat %s\n", name.c_str(),
                Mebibytes(range.first), Mebibytes(range.second), Verdict(small_enough),
                Verdict(flat));
  }
  std::printf("\n%s\n", all_met ? "All targets met." : "Some targets were MISSED.");
  return all_met;
}

}  // namespace kv::bench
