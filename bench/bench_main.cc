// The benchmark: times each conversion against copying its input, on inputs
// it makes itself, and prints the ratios, the peak memory and how both grow
// with the size of the input.
//
//   kv_bench --work DIR [--bookvert PATH] [--mapforge PATH] [--tabflip PATH]
//            [--runs N] [--megabytes N] [--keep]
//
// --megabytes sets the size of the large phone book (default 50); the XLT
// table is twice that, and the small inputs are a tenth of the large ones.
// A program whose path is not given is left out.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/inputs.h"
#include "bench/report.h"
#include "bench/runner.h"

namespace kv::bench {
namespace {

struct Settings {
  std::string work;
  std::string bookvert, mapforge, tabflip;
  int runs = 9;
  double megabytes = 50;
  bool keep = false;
};

bool ParseSettings(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--work")
      settings.work = value();
    else if (arg == "--bookvert")
      settings.bookvert = value();
    else if (arg == "--mapforge")
      settings.mapforge = value();
    else if (arg == "--tabflip")
      settings.tabflip = value();
    else if (arg == "--runs")
      settings.runs = std::atoi(value().c_str());
    else if (arg == "--megabytes")
      settings.megabytes = std::atof(value().c_str());
    else if (arg == "--keep")
      settings.keep = true;
    else
      return false;
  }
  if (settings.work.empty() || settings.runs <= 0 || settings.megabytes <= 0) return false;
  // The programs run in the work directory: their paths must not be relative.
  for (std::string* path : {&settings.bookvert, &settings.mapforge, &settings.tabflip}) {
    if (path->empty()) continue;
    char* absolute = ::realpath(path->c_str(), nullptr);
    if (absolute == nullptr) return false;
    *path = absolute;
    std::free(absolute);
  }
  return true;
}

std::uint64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

void Remove(const std::string& path) { ::unlink(path.c_str()); }

// Starts every run with nothing waiting to be written, so that no run pays
// for the one before it.
void Settle(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) Remove(path);
  ::sync();
}

// The inputs of one size, made in `dir`.
struct Inputs {
  std::string dir;
  std::string phone_book, listing, xlt, xlat;
  PhoneBookStats book;
};

bool MakeInputs(const Settings& settings, const std::string& dir, double megabytes,
                Inputs& inputs) {
  inputs.dir = dir;
  inputs.phone_book = dir + "/book.phn";
  inputs.listing = dir + "/book.lst";
  inputs.xlt = dir + "/table.xlt";
  inputs.xlat = dir + "/xlat1251.bin";
  ::mkdir(dir.c_str(), 0777);
  auto bytes = static_cast<std::uint64_t>(megabytes * 1e6);
  if (!MakePhoneBook(inputs.phone_book, bytes, inputs.book) ||
      !MakeXltTable(inputs.xlt, 2 * bytes) || !MakeXlatFile(inputs.xlat)) {
    std::fprintf(stderr, "kv_bench: cannot write the inputs in %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return false;
  }
  if (settings.bookvert.empty()) return true;
  // The listing is the one decompiling writes.
  Measurement made = RunMeasured({settings.bookvert, inputs.phone_book, inputs.listing}, dir);
  if (made.status != 0) {
    std::fprintf(stderr, "kv_bench: decompiling %s failed (status %d)\n", inputs.phone_book.c_str(),
                 made.status);
    return false;
  }
  return true;
}

struct Conversion {
  std::string name;
  std::vector<std::string> command;
  std::string input;
  std::string output;
  double time_target;  // the largest ratio to cp+sync allowed; 0 for none
};

std::vector<Conversion> Conversions(const Settings& settings, const Inputs& in) {
  std::vector<Conversion> list;
  const std::string& dir = in.dir;
  if (!settings.bookvert.empty()) {
    list.push_back({"decompile",
                    {settings.bookvert, in.phone_book, dir + "/out.lst"},
                    in.phone_book,
                    dir + "/out.lst",
                    2.0});
    list.push_back({"compile",
                    {settings.bookvert, in.listing, dir + "/out.phn", "-R"},
                    in.listing,
                    dir + "/out.phn",
                    2.0});
  }
  if (!settings.mapforge.empty()) {
    list.push_back(
        {"mapforge", {settings.mapforge, "xlat1251.bin"}, in.xlat, dir + "/win1251.xlt", 0});
  }
  if (!settings.tabflip.empty()) {
    list.push_back(
        {"tabflip", {settings.tabflip, in.xlt, dir + "/out.xlt"}, in.xlt, dir + "/out.xlt", 1.5});
  }
  return list;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times the conversion, cp+sync and plain cp in turn, `runs` times each
// after one untimed round.
bool Measure(const Conversion& conversion, const std::string& dir, int runs, Figures& figures) {
  const std::string copy = dir + "/copy.bin";
  const std::vector<std::string> cp = {"cp", conversion.input, copy};
  std::vector<double> program_times, cp_sync_times, cp_times;
  figures = {};
  figures.name = conversion.name;
  figures.input_bytes = FileSize(conversion.input);
  figures.time_target = conversion.time_target;
  for (int run = -1; run < runs; ++run) {
    // Each command starts alike: neither file there, nothing left to write.
    Settle({conversion.output, copy});
    Measurement program = RunMeasured(conversion.command, dir);
    figures.output_bytes = FileSize(conversion.output);
    Settle({conversion.output, copy});
    Measurement cp_sync = RunBoth(cp, {"sync", copy}, dir);
    Settle({conversion.output, copy});
    Measurement plain = RunMeasured(cp, dir);
    if (program.status != 0 || cp_sync.status != 0 || plain.status != 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "kv_bench: %s failed (status %d; cp+sync %d, cp %d); left out\n",
                   conversion.name.c_str(), program.status, cp_sync.status, plain.status);
      Settle({conversion.output, copy});
      return false;
    }
    if (run < 0) continue;  // the untimed round
    program_times.push_back(program.seconds);
    cp_sync_times.push_back(cp_sync.seconds);
    cp_times.push_back(plain.seconds);
    figures.peak_kib = std::max(figures.peak_kib, program.peak_kib);
    figures.cp_peak_kib = std::max(figures.cp_peak_kib, plain.peak_kib);
  }
  Settle({conversion.output, copy});
  figures.program_seconds = Median(program_times);
  figures.cp_sync_seconds = Median(cp_sync_times);
  figures.cp_seconds = Median(cp_times);
  return true;
}

bool RunSize(const Settings& settings, const char* label, double megabytes,
             std::vector<Figures>& all) {
  Inputs inputs;
  std::string dir = settings.work + "/" + label;
  std::printf("Making the %s inputs in %s ...\n", label, dir.c_str());
  std::fflush(stdout);
  if (!MakeInputs(settings, dir, megabytes, inputs)) return false;
  PrintInputs(label, inputs.book, FileSize(inputs.listing), FileSize(inputs.xlt),
              FileSize(inputs.xlat));
  for (const Conversion& conversion : Conversions(settings, inputs)) {
    // A conversion that fails is reported and left out of the figures.
    Figures figures;
    if (Measure(conversion, dir, settings.runs, figures)) all.push_back(figures);
  }
  PrintFigures(all);
  if (!settings.keep) {
    for (const std::string& path : {inputs.phone_book, inputs.listing, inputs.xlt, inputs.xlat}) {
      Remove(path);
    }
    ::rmdir(dir.c_str());
  }
  return true;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  using namespace kv::bench;
  Settings settings;
  if (!ParseSettings(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: kv_bench --work DIR [--bookvert PATH] [--mapforge PATH] "
                 "[--tabflip PATH] [--runs N] [--megabytes N] [--keep]\n");
    return 2;
  }
  ::mkdir(settings.work.c_str(), 0777);
  PrintPreamble(settings.work, settings.runs);
  std::vector<Figures> large, small;
  if (!RunSize(settings, "large", settings.megabytes, large)) return 1;
  if (!RunSize(settings, "small", settings.megabytes / 10, small)) return 1;
  PrintGrowth(small, large);
  PrintTargets(small, large);
  return 0;
}
