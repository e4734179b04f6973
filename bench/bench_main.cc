// The benchmark: times each conversion against commands that move the same
// bytes, on inputs it makes itself, and prints the ratios with their spread
// and the peak memory.
//
//   kv_bench --work DIR [--tmpfs DIR] [--bookvert PATH] [--mapforge PATH]
//            [--tabflip PATH] [--runs N] [--sizes MB,MB,...] [--keep]
//
// For each size in --sizes (default 5,50) it makes a phone book and an XLT
// table of about that many megabytes, and the listing decompiled from the
// phone book; it times each conversion on the disk against cp+sync and on
// tmpfs against cat (tabflip also against dd conv=swab, each UTF-8
// conversion against the plain one). Sizes of 100 MB and up are timed on
// the disk alone, the conversions with a target there. A 1 KB phone book and
// table are timed too: the whole run against cp+sync of the same file, and
// on tmpfs against cat.
// A program whose path is not given is left out.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/inputs.h"
#include "bench/report.h"
#include "bench/runner.h"

namespace kv::bench {
namespace {

struct Settings {
  std::string work;
  std::string tmpfs = "/dev/shm";
  std::string bookvert, mapforge, tabflip;
  int runs = 9;
  std::vector<double> sizes = {5, 50};
  bool keep = false;
};

// The rounds for the 1 KB inputs: each takes a millisecond or two, and
// start-up times scatter more than long runs.
constexpr int kTinyRounds = 41;
constexpr double kTinyMegabytes = 0.001;

bool ParseSizes(const std::string& text, std::vector<double>& sizes) {
  sizes.clear();
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    const double megabytes = std::atof(item.c_str());
    if (megabytes <= 0) return false;
    sizes.push_back(megabytes);
  }
  return !sizes.empty();
}

bool ParseSettings(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--work") {
      settings.work = value();
    } else if (arg == "--tmpfs") {
      settings.tmpfs = value();
    } else if (arg == "--bookvert") {
      settings.bookvert = value();
    } else if (arg == "--mapforge") {
      settings.mapforge = value();
    } else if (arg == "--tabflip") {
      settings.tabflip = value();
    } else if (arg == "--runs") {
      settings.runs = std::atoi(value().c_str());
    } else if (arg == "--sizes") {
      if (!ParseSizes(value(), settings.sizes)) return false;
    } else if (arg == "--keep") {
      settings.keep = true;
    } else {
      return false;
    }
  }
  if (settings.work.empty() || settings.runs <= 0) return false;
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
  std::string phone_book, listing, utf8_listing, xlt, xlat;
  PhoneBookStats book;
};

Inputs InputsIn(const std::string& dir) {
  Inputs inputs;
  inputs.dir = dir;
  inputs.phone_book = dir + "/book.phn";
  inputs.listing = dir + "/book.lst";
  inputs.utf8_listing = dir + "/book-utf8.lst";
  inputs.xlt = dir + "/table.xlt";
  inputs.xlat = dir + "/xlat1251.bin";
  return inputs;
}

bool MakeInputs(const Settings& settings, double megabytes, Inputs& inputs) {
  ::mkdir(inputs.dir.c_str(), 0777);
  auto bytes = static_cast<std::uint64_t>(megabytes * 1e6);
  if (!MakePhoneBook(inputs.phone_book, bytes, inputs.book) || !MakeXltTable(inputs.xlt, bytes) ||
      !MakeXlatFile(inputs.xlat)) {
    std::fprintf(stderr, "kv_bench: cannot write the inputs in %s: %s\n", inputs.dir.c_str(),
                 std::strerror(errno));
    return false;
  }
  if (settings.bookvert.empty()) return true;
  // The listing is the one decompiling writes.
  Measurement made =
      RunMeasured({settings.bookvert, inputs.phone_book, inputs.listing}, inputs.dir);
  if (made.status == 0) {
    made = RunMeasured(
        {settings.bookvert, "--charset=UTF-8", inputs.phone_book, inputs.utf8_listing}, inputs.dir);
  }
  if (made.status != 0) {
    std::fprintf(stderr, "kv_bench: decompiling %s failed (status %d)\n", inputs.phone_book.c_str(),
                 made.status);
    return false;
  }
  return true;
}

// The same inputs copied to another directory (tmpfs).
bool CopyInputs(const Inputs& from, Inputs& to) {
  ::mkdir(to.dir.c_str(), 0777);
  to.book = from.book;
  for (auto [source, target] : {std::pair{&from.phone_book, &to.phone_book},
                                {&from.listing, &to.listing},
                                {&from.utf8_listing, &to.utf8_listing},
                                {&from.xlt, &to.xlt},
                                {&from.xlat, &to.xlat}}) {
    if (FileSize(*source) == 0) continue;
    if (RunMeasured({"cp", *source, *target}, to.dir).status != 0) return false;
  }
  return true;
}

void RemoveInputs(const Inputs& inputs) {
  for (const std::string& path :
       {inputs.phone_book, inputs.listing, inputs.utf8_listing, inputs.xlt, inputs.xlat}) {
    Remove(path);
  }
  ::rmdir(inputs.dir.c_str());
}

// A command and the file it writes.
struct Command {
  std::vector<std::string> argv;
  std::string output;
  std::string stdout_file;        // where standard output goes; empty for /dev/null
  std::vector<std::string> then;  // a second command run after the first (sync)
};

Measurement Run(const Command& command, const std::string& dir) {
  if (command.then.empty()) return RunMeasured(command.argv, dir, command.stdout_file);
  return RunBoth(command.argv, command.then, dir);
}

struct Conversion {
  std::string name;
  std::string input;
  Command command;
  // What cat copies for the comparison on tmpfs: the input, except for the
  // UTF-8 listing, which is set against the code-page listing it stands for.
  std::string cat_input;
};

std::vector<Conversion> Conversions(const Settings& settings, const Inputs& in, bool tiny) {
  std::vector<Conversion> list;
  const std::string& dir = in.dir;
  if (!settings.bookvert.empty()) {
    list.push_back(
        {"decompile",
         in.phone_book,
         {{settings.bookvert, in.phone_book, dir + "/out.lst"}, dir + "/out.lst", {}, {}},
         {}});
    list.push_back(
        {"compile",
         in.listing,
         {{settings.bookvert, in.listing, dir + "/out.phn", "-R"}, dir + "/out.phn", {}, {}},
         {}});
    list.push_back({"decompile UTF-8",
                    in.phone_book,
                    {{settings.bookvert, "--charset=UTF-8", in.phone_book, dir + "/out.lst"},
                     dir + "/out.lst",
                     {},
                     {}},
                    {}});
    list.push_back(
        {"compile UTF-8",
         in.utf8_listing,
         {{settings.bookvert, "--charset=UTF-8", in.utf8_listing, dir + "/out.phn", "-R"},
          dir + "/out.phn",
          {},
          {}},
         in.listing});
  }
  if (!settings.mapforge.empty() && tiny) {
    list.push_back({"mapforge",
                    in.xlat,
                    {{settings.mapforge, "xlat1251.bin"}, dir + "/win1251.xlt", {}, {}},
                    {}});
  }
  if (!settings.tabflip.empty()) {
    list.push_back({"tabflip",
                    in.xlt,
                    {{settings.tabflip, in.xlt, dir + "/out.xlt"}, dir + "/out.xlt", {}, {}},
                    {}});
  }
  return list;
}

Command CpSync(const std::string& input, const std::string& dir) {
  const std::string copy = dir + "/copy.bin";
  return {{"cp", input, copy}, copy, {}, {"sync", copy}};
}

Command Cat(const std::string& input, const std::string& dir) {
  const std::string copy = dir + "/copy.bin";
  return {{"cat", input}, copy, copy, {}};
}

Command DdSwab(const std::string& input, const std::string& dir) {
  const std::string copy = dir + "/copy.bin";
  return {{"dd", "if=" + input, "of=" + copy, "bs=256K", "conv=swab"}, copy, {}, {}};
}

// Times the program and the baseline in turn, `rounds` times after one
// untimed round, and returns their ratios round by round.
bool Compare(const Command& program, const Command& baseline, const std::string& dir, int rounds,
             Row& row) {
  std::vector<double> ratios, program_times;
  for (int round = -1; round < rounds; ++round) {
    Settle({program.output, baseline.output});
    const Measurement a = Run(program, dir);
    Settle({program.output, baseline.output});
    const Measurement b = Run(baseline, dir);
    if (a.status != 0 || b.status != 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "kv_bench: %s failed (status %d; %s %d); left out\n",
                   row.conversion.c_str(), a.status, row.baseline.c_str(), b.status);
      Settle({program.output, baseline.output});
      return false;
    }
    if (round < 0) continue;  // the untimed round
    ratios.push_back(a.seconds / b.seconds);
    program_times.push_back(a.seconds);
    row.peak_kib = std::max(row.peak_kib, a.peak_kib);
  }
  Settle({program.output, baseline.output});
  row.ratio = RatioOf(ratios);
  row.program_seconds = RatioOf(program_times).median;
  return true;
}

// The targets: on the disk, at most this much slower than cp+sync at 500 MB
// and up (each conversion its own), and at 50 MB and up; on tmpfs, than cat
// (compiling does the most per byte, tabflip the least); a UTF-8 listing at
// most this much slower than the plain one; tabflip no slower than dd
// conv=swab; a tiny input's whole run no slower than cp+sync, and on tmpfs
// than cat by this much.
constexpr double kDiskTargetMedium = 1.2;
constexpr double kSwabTarget = 1.0;
constexpr double kTinyTarget = 1.0;
constexpr double kUtf8Target = 1.6;
// Sizes from which the disk is measured alone: the tmpfs targets are set at
// 50 MB, and inputs of hundreds of megabytes would fill the memory.
constexpr double kDiskOnlyFromMegabytes = 100;

double DiskTarget(const std::string& conversion, double megabytes) {
  if (megabytes < 1) return kTinyTarget;
  if (conversion.find("UTF-8") != std::string::npos) return 0;  // the character set's own cost
  if (megabytes >= 500) {
    if (conversion == "decompile") return 1.0;
    if (conversion == "compile") return 1.1;
    return 0.9;  // tabflip
  }
  return megabytes >= 50 ? kDiskTargetMedium : 0;
}

double TmpfsTarget(const std::string& conversion, double megabytes) {
  if (megabytes < 1) {  // a whole run of a tiny file: mostly start-up
    if (conversion == "tabflip" || conversion == "decompile" || conversion == "decompile UTF-8") {
      return 1.1;
    }
    return 0;
  }
  if (megabytes < 50) return 0;
  if (conversion == "decompile") return 1.8;
  if (conversion == "compile") return 2.3;
  if (conversion == "tabflip") return 1.3;
  return 0;  // UTF-8: held to the plain conversion instead
}

void CompareAll(const Conversion& conversion, const std::string& dir, int rounds,
                const Command& baseline, const std::string& baseline_name, double target,
                std::vector<Row>& rows) {
  Row row;
  row.conversion = conversion.name;
  row.baseline = baseline_name;
  row.input_bytes = FileSize(conversion.input);
  row.target = target;
  if (Compare(conversion.command, baseline, dir, rounds, row)) rows.push_back(row);
}

bool RunSize(const Settings& settings, double megabytes, std::vector<Row>& all) {
  const bool tiny = megabytes < 1;
  char label[32];
  std::snprintf(label, sizeof label, tiny ? "%.0fkb" : "%.0fmb",
                tiny ? megabytes * 1e3 : megabytes);
  Inputs disk = InputsIn(settings.work + "/" + label);
  std::printf("Making the %s inputs in %s ...\n", label, disk.dir.c_str());
  std::fflush(stdout);
  if (!MakeInputs(settings, megabytes, disk)) return false;
  PrintInputs(label, disk.book, FileSize(disk.listing), FileSize(disk.xlt));
  const int rounds = tiny ? std::max(settings.runs, kTinyRounds) : settings.runs;
  std::vector<Row> rows;
  const bool disk_only = megabytes >= kDiskOnlyFromMegabytes;
  for (const Conversion& conversion : Conversions(settings, disk, tiny)) {
    const double target = DiskTarget(conversion.name, megabytes);
    if (disk_only && target == 0) continue;
    CompareAll(conversion, disk.dir, rounds, CpSync(conversion.input, disk.dir), "cp+sync, disk",
               target, rows);
  }
  Inputs memory = InputsIn(settings.tmpfs + "/kv-bench-" + label);
  if (!settings.tmpfs.empty() && !disk_only && CopyInputs(disk, memory)) {
    const std::vector<Conversion> conversions = Conversions(settings, memory, tiny);
    for (const Conversion& conversion : conversions) {
      const std::string& cat_input =
          conversion.cat_input.empty() ? conversion.input : conversion.cat_input;
      if (!tiny || TmpfsTarget(conversion.name, megabytes) > 0) {
        CompareAll(conversion, memory.dir, rounds, Cat(cat_input, memory.dir), "cat, tmpfs",
                   TmpfsTarget(conversion.name, megabytes), rows);
      }
      // A UTF-8 listing against the plain one it stands for, run for run.
      const std::size_t utf8 = conversion.name.find(" UTF-8");
      if (utf8 != std::string::npos && !tiny) {
        const std::string plain = conversion.name.substr(0, utf8);
        for (const Conversion& other : conversions) {
          if (other.name != plain) continue;
          CompareAll(conversion, memory.dir, rounds, other.command, plain + ", tmpfs",
                     megabytes >= 50 ? kUtf8Target : 0, rows);
        }
      }
      if (conversion.name != "tabflip" || tiny) continue;
      CompareAll(conversion, memory.dir, rounds, DdSwab(conversion.input, memory.dir),
                 "dd conv=swab, tmpfs", megabytes >= 50 ? kSwabTarget : 0, rows);
    }
  }
  RemoveInputs(memory);  // tmpfs is memory: never kept
  PrintRows(rows);
  all.insert(all.end(), rows.begin(), rows.end());
  if (!settings.keep) RemoveInputs(disk);
  return true;
}

}  // namespace
}  // namespace kv::bench

int main(int argc, char** argv) {
  using namespace kv::bench;
  Settings settings;
  if (!ParseSettings(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: kv_bench --work DIR [--tmpfs DIR] [--bookvert PATH] [--mapforge PATH] "
                 "[--tabflip PATH] [--runs N] [--sizes MB,MB,...] [--keep]\n");
    return 2;
  }
  ::mkdir(settings.work.c_str(), 0777);
  if (!settings.tmpfs.empty()) ::mkdir(settings.tmpfs.c_str(), 0777);
  PrintPreamble(settings.work, settings.tmpfs, settings.runs);
  std::vector<Row> rows;
  if (!RunSize(settings, kTinyMegabytes, rows)) return 1;
  for (double megabytes : settings.sizes) {
    if (!RunSize(settings, megabytes, rows)) return 1;
  }
  PrintTargets(rows);
  return 0;
}
