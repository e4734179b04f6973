#include "bench/report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kv::bench {
namespace {

double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }
double Mebibytes(long kib) { return static_cast<double>(kib) / 1024; }
const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

const Figures* Find(const std::vector<Figures>& figures, const std::string& name) {
  for (const Figures& f : figures) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace

void PrintPreamble(const std::string& work, int runs) {
  std::printf(
      "Korvane tools benchmark\n"
      "Work directory: %s (inputs, outputs and copies all on this disk)\n"
      "Each time is the median of %d runs, after one untimed round.\n"
      "The programs fsync their output before renaming it over the target, so each\n"
      "is compared with \"cp+sync\": cp of the same input followed by `sync COPY`\n"
      "(coreutils sync of that one file, an fsync). Plain cp, which leaves the copy\n"
      "in the page cache, is shown too. Every run starts after a sync, with its\n"
      "output removed; the input is in the page cache for program and cp alike.\n\n",
      work.c_str(), runs);
}

void PrintInputs(const char* label, const PhoneBookStats& book, std::uint64_t listing_bytes,
                 std::uint64_t xlt_bytes, std::uint64_t xlat_bytes) {
  std::printf("%s inputs:\n", label);
  std::printf("  phone book  %8.1f MB  %d directories (%d protected), %llu entries\n",
              Megabytes(book.bytes), book.directories, book.protected_directories,
              static_cast<unsigned long long>(book.entries));
  std::printf("  listing     %8.1f MB  decompiled from the phone book\n", Megabytes(listing_bytes));
  std::printf("  XLT table   %8.1f MB\n", Megabytes(xlt_bytes));
  std::printf("  XLAT file   %8llu bytes\n\n", static_cast<unsigned long long>(xlat_bytes));
}

void PrintFigures(const std::vector<Figures>& figures) {
  std::printf("  %-10s %9s %10s %10s %9s %9s %9s %10s %10s\n", "conversion", "input MB",
              "program s", "cp+sync s", "cp s", "/cp+sync", "/cp", "peak RSS", "cp RSS");
  for (const Figures& f : figures) {
    std::printf("  %-10s %9.1f %10.3f %10.3f %9.3f %8.2fx %8.2fx %6.1f MiB %6.1f MiB\n",
                f.name.c_str(), Megabytes(f.input_bytes), f.program_seconds, f.cp_sync_seconds,
                f.cp_seconds, f.RatioToCpSync(), f.RatioToCp(), Mebibytes(f.peak_kib),
                Mebibytes(f.cp_peak_kib));
  }
  std::printf("\n");
}

void PrintGrowth(const std::vector<Figures>& small, const std::vector<Figures>& large) {
  std::printf("Growth from the small to the large inputs:\n");
  std::printf("  %-10s %9s %9s %9s %9s %10s %12s %12s\n", "conversion", "input x", "small s",
              "large s", "time x", "cp+sync x", "RSS small", "RSS large");
  for (const Figures& l : large) {
    const Figures* s = Find(small, l.name);
    if (s == nullptr) continue;
    std::printf("  %-10s %8.1fx %9.3f %9.3f %8.1fx %9.1fx %8.1f MiB %8.1f MiB\n", l.name.c_str(),
                static_cast<double>(l.input_bytes) / static_cast<double>(s->input_bytes),
                s->program_seconds, l.program_seconds, l.program_seconds / s->program_seconds,
                l.cp_sync_seconds / s->cp_sync_seconds, Mebibytes(s->peak_kib),
                Mebibytes(l.peak_kib));
  }
  std::printf("\n");
}

void PrintTargets(const std::vector<Figures>& small, const std::vector<Figures>& large) {
  std::printf(
      "Targets (time: program / cp+sync, large and small inputs; peak RSS <= %.0f MiB,\n"
      "the same within %ld KiB for small and large inputs):\n",
      Mebibytes(kMemoryTargetKib), kSameMemoryKib);
  bool all_met = true;
  for (const Figures& l : large) {
    const Figures* s = Find(small, l.name);
    if (s == nullptr) continue;
    std::printf("  %-10s", l.name.c_str());
    if (l.time_target > 0) {
      bool met = l.RatioToCpSync() <= l.time_target && s->RatioToCpSync() <= l.time_target;
      all_met = all_met && met;
      std::printf(" time <= %.1fx: %.2fx / %.2fx %-6s", l.time_target, l.RatioToCpSync(),
                  s->RatioToCpSync(), Verdict(met));
    } else {
      std::printf(" %-33s", "time: no target");
    }
    long peak = std::max(l.peak_kib, s->peak_kib);
    bool small_enough = peak <= kMemoryTargetKib;
    bool same = std::labs(l.peak_kib - s->peak_kib) <= kSameMemoryKib;
    all_met = all_met && small_enough && same;
    std::printf("  RSS %.1f MiB %-6s  same: %+ld KiB %s\n", Mebibytes(peak), Verdict(small_enough),
                l.peak_kib - s->peak_kib, Verdict(same));
  }
  std::printf("\n%s\n", all_met ? "All targets met." : "Some targets were MISSED.");
}

}  // namespace kv::bench
