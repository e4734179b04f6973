#include "tests/fault_matrix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/output/write_all.h"
#include "tests/bookvert_cli.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

using namespace std::string_literals;

const std::string kMapforgeBanner =
    "\r\nWindows XLAT file to Korvane XLT file Converter\r\nVersion 1.0\r\n\r\n";
const std::string kTabflipBanner = "\n\rTabflip 1.0\n\r\r\n";
const std::string kFileTooLarge = "File too large";

// An XLT table of `size` bytes without end marks, CR LF or 1A.
std::string LargeTable(std::size_t size) {
  std::string table(size, '\0');
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(0x80 + i % 100);
  return table;
}

// A 1 MiB table in which every thousandth pair is CR LF, which Tabflip
// drops: its output blocks end away from where the reads end.
std::string TableWithCrLf() {
  std::string table;
  for (std::size_t i = 0; table.size() < 1024 * 1024; ++i) {
    table += i % 1000 == 999 ? "\x0D\x0A" : "\x80\x41";
  }
  return table;
}

// A listing of `directories` directories "Directory N" of `entries` entries,
// about 70 bytes an entry.
std::string LargeListing(int directories, int entries) {
  std::string listing = "; a large listing\r\n";
  for (int d = 0; d < directories; ++d) {
    listing += "D: Directory " + std::to_string(d) + "\r\n";
    for (int e = 0; e < entries; ++e) {
      listing += "N: Name " + std::to_string(e) +
                 "\r\nT: +7 495 123-45-67\r\n1: Street of the long address, 12\r\n\r\n";
    }
  }
  return listing;
}

std::string Xlat866() { return ReadFile(KV_SOURCE_DIR "/examples/xlat866.bin"); }

// Bookvert's console decompiling LargePhonebook(directories, entries) from
// in.phn into out.lst, up to its closing line.
std::string DecompilingLines(int directories, int entries) {
  std::string lines = kBookvertBanner + "Decompiling in.phn to out.lst \r\n" +
                      "Directories in phonebook: " + std::to_string(directories) + "\r\n";
  for (int d = 0; d < directories; ++d) {
    lines +=
        "*\x8E\xE2\xA4\xA5\xAB " + std::to_string(d) + " [" + std::to_string(entries + 1) + "]\r\n";
  }
  return lines;
}

// Its console compiling LargeListing(directories, entries) from in.lst into
// out.phn, up to its closing line.
std::string CompilingLines(int directories, int entries) {
  std::string lines = kBookvertBanner + "Compiling in.lst to out.phn \r\n";
  for (int d = 0; d < directories; ++d) {
    lines += ">Directory " + std::to_string(d) + " [" + std::to_string(entries + 1) + "]\r\n";
  }
  return lines;
}

Tool Bookvert() {
  Tool tool;
  tool.name = "bookvert";
  tool.program = BookvertPath();
  tool.input_name = "in.phn";
  tool.input = [] { return LargePhonebook(100, 100); };
  tool.args = [](const std::string& in, const std::string& out) { return std::vector{in, out}; };
  tool.output_name = "out.lst";
  tool.cannot_open = 2;
  tool.cannot_write = 4;
  tool.denied = [](const std::string& output) {
    return Console{
        kBookvertBanner + "Decompiling in.phn to " + output + " \r\nCan't open " + output,
        "bookvert: " + output + ": Permission denied\n"};
  };
  // A failed write is told once the conversion is done.
  const Console full{"Error writing out.lst\r\n", "bookvert: out.lst: " + kFileTooLarge + "\n"};
  tool.full_disks = {
      {"the first write", 100, {DecompilingLines(100, 100) + full.out, full.err}},
      {"a listing of one block, at the commit",
       64 * 1024,
       {DecompilingLines(20, 100) + full.out, full.err},
       [] { return LargePhonebook(20, 100); }},
  };
  tool.large_input = [] { return LargePhonebook(50, 3000); };  // a listing of 12 MB
  return tool;
}

Tool BookvertCompiling() {
  Tool tool;
  tool.name = "bookvert_R";
  tool.program = BookvertPath();
  tool.input_name = "in.lst";
  tool.input = [] { return LargeListing(100, 300); };
  tool.args = [](const std::string& in, const std::string& out) {
    return std::vector{"-R"s, in, out};
  };
  tool.output_name = "out.phn";
  tool.cannot_open = 2;
  tool.cannot_write = 4;
  tool.denied = [](const std::string& output) {
    return Console{kBookvertBanner + "Compiling in.lst to " + output + " \r\nCan't open " + output,
                   "bookvert: " + output + ": Permission denied\n"};
  };
  const Console full{"Error writing out.phn\r\n", "bookvert: out.phn: " + kFileTooLarge + "\n"};
  tool.full_disks = {
      {"the first write", 100, {CompilingLines(100, 300) + full.out, full.err}},
      {"a phone book of one block, at the commit",
       64 * 1024,
       {CompilingLines(4, 500) + full.out, full.err},
       [] { return LargeListing(4, 500); }},
  };
  tool.large_input = [] { return LargeListing(100, 2000); };  // a phone book of 12 MB
  return tool;
}

// Bookvert exporting LargePhonebook(100, 100) to vCard.
Tool BookvertExporting() {
  Tool tool;
  tool.name = "bookvert_export";
  tool.program = BookvertPath();
  tool.input_name = "in.phn";
  tool.input = [] { return LargePhonebook(100, 100); };
  tool.args = [](const std::string& in, const std::string& out) {
    return std::vector{"--export=vcard"s, in, out};
  };
  tool.output_name = "out.vcf";
  tool.cannot_open = 2;
  tool.cannot_write = 4;
  tool.denied = [](const std::string& output) {
    return Console{kBookvertBanner + "Exporting in.phn to " + output + " \r\nCan't open " + output,
                   "bookvert: " + output + ": Permission denied\n"};
  };
  tool.full_disks = {
      {"the first write",
       100,
       {kBookvertBanner + "Exporting in.phn to out.vcf \r\nError writing out.vcf\r\n",
        "bookvert: out.vcf: " + kFileTooLarge + "\n"}},
  };
  tool.large_input = [] { return LargePhonebook(50, 800); };  // 11 MB of cards
  return tool;
}

// A contact file in bookvert's own CSV layout: `directories` directories of
// `entries` entries.
std::string LargeContacts(int directories, int entries) {
  std::string csv = "Kind,Directory,Name,T,Field 1,Field 2\r\n";
  for (int d = 0; d < directories; ++d) {
    const std::string directory = "Directory " + std::to_string(d);
    csv += "D," + directory + ",,,,\r\n";
    for (int e = 0; e < entries; ++e) {
      csv += "N," + directory + ",Name " + std::to_string(e) +
             ",+7 495 123-45-67,\"Street of the long address, 12\",\r\n";
    }
  }
  return csv;
}

// Bookvert importing it into a listing (read whole: no large input).
Tool BookvertImporting() {
  Tool tool;
  tool.name = "bookvert_import";
  tool.program = BookvertPath();
  tool.input_name = "in.csv";
  tool.input = [] { return LargeContacts(20, 100); };
  tool.args = [](const std::string& in, const std::string& out) {
    return std::vector{"--import=csv"s, in, out};
  };
  tool.output_name = "out.lst";
  tool.streams_input = false;  // it reads the whole file before it writes a byte
  tool.cannot_open = 2;
  tool.cannot_write = 4;
  tool.denied = [](const std::string& output) {
    return Console{kBookvertBanner + "Importing in.csv to " + output + " \r\nCan't open " + output,
                   "bookvert: " + output + ": Permission denied\n"};
  };
  tool.full_disks = {
      {"the first write",
       100,
       {kBookvertBanner + "Importing in.csv to out.lst \r\nError writing out.lst\r\n",
        "bookvert: out.lst: " + kFileTooLarge + "\n"}},
  };
  return tool;
}

Tool Mapforge() {
  Tool tool;
  tool.name = "mapforge";
  tool.program = ProgramPath("KV_MAPFORGE", KV_MAPFORGE);
  tool.input_name = "xlat866.bin";
  tool.input = Xlat866;
  tool.args = [](const std::string& in, const std::string&) { return std::vector{in}; };
  tool.output_name = "win866.xlt";
  tool.names_output = false;
  tool.streams_input = false;
  tool.cannot_open = 5;
  tool.cannot_write = 101;
  tool.create_at = "0003:0010";
  tool.denied = [](const std::string& output) {
    return Console{
        kMapforgeBanner + "Creating " + output + " file.\r\nRuntime error 005 at 0003:0010.\r\n",
        "mapforge: " + output + ": Permission denied\n"};
  };
  tool.full_disks = {
      {"the table, at the commit",
       100,
       {kMapforgeBanner + "Creating win866.xlt file.\r\nRuntime error 101 at 0003:0030.\r\n",
        "mapforge: win866.xlt: " + kFileTooLarge + "\n"}},
  };
  return tool;
}

// Tabflip's full disk in the reversal (0001:01B5) or at the close (0001:0203).
FullDisk TabflipFullDisk(const char* what, long limit, const char* where,
                         std::function<std::string()> input = nullptr) {
  return {what,
          limit,
          {"Runtime error 101 at 0001:"s + where + ".\r\n",
           kTabflipBanner + "tabflip: out.xlt: " + kFileTooLarge + "\n"},
          std::move(input)};
}

Tool Tabflip() {
  Tool tool;
  tool.name = "tabflip";
  tool.program = ProgramPath("KV_TABFLIP", KV_TABFLIP);
  tool.input_name = "in.xlt";
  tool.input = [] { return LargeTable(1024 * 1024); };
  tool.args = [](const std::string& in, const std::string& out) { return std::vector{in, out}; };
  tool.output_name = "out.xlt";
  tool.cannot_open = 5;
  tool.cannot_write = 101;
  tool.console_fd = 2;
  tool.create_at = "0001:0121";
  tool.denied = [](const std::string& output) {
    return Console{"Runtime error 005 at 0001:0121.\r\n",
                   kTabflipBanner + "tabflip: " + output + ": Permission denied\n"};
  };
  // The reversed table goes to the file in blocks of 256 KiB as it is made:
  // the disk filling in any block but the last stops the reversal; in the
  // bytes left for the end, the close.
  constexpr long kKiB = 1024;
  tool.full_disks = {
      TabflipFullDisk("the first block", 100, "01B5"),
      TabflipFullDisk("the second block", 300 * kKiB, "01B5"),
      TabflipFullDisk("the third block", 600 * kKiB, "01B5"),
      TabflipFullDisk("the third block's last byte", 768 * kKiB - 1, "01B5"),
      TabflipFullDisk("the first byte left for the end", 768 * kKiB, "0203"),
      TabflipFullDisk("the last byte", 1024 * kKiB - 1, "0203"),
      TabflipFullDisk("CR LF dropped, the first block", 200 * kKiB, "01B5", TableWithCrLf),
      TabflipFullDisk("CR LF dropped, the third block", 700 * kKiB, "01B5", TableWithCrLf),
      TabflipFullDisk("CR LF dropped, the end", 900 * kKiB, "0203", TableWithCrLf),
      TabflipFullDisk("a table of one block", 64 * kKiB, "0203",
                      [] { return LargeTable(128 * 1024); }),
  };
  tool.large_input = [] { return LargeTable(12 * 1024 * 1024); };
  return tool;
}

}  // namespace

std::vector<Tool> Tools() {
  return {Bookvert(),          BookvertCompiling(), BookvertExporting(),
          BookvertImporting(), Mapforge(),          Tabflip()};
}

Scene::Scene(const Tool& tool, const std::function<std::string()>& input) : tool_(tool) {
  WriteFile(dir_ / tool.input_name, input ? input() : tool.input());
  WriteFile(dir_ / tool.output_name, kOldBytes);
}

RunResult Scene::Run(const std::string& input, const std::string& output, RunOptions options,
                     const std::string& cwd) {
  options.cwd = cwd.empty() ? dir_.path() : cwd;
  before_ = dir_.List();
  return RunProgram(tool_.program, tool_.args(input, output), options);
}

RunResult Scene::RunRedirected(const std::string& redirects, const std::string& input,
                               const std::string& output, RunOptions options,
                               const std::string& cwd) {
  options.cwd = cwd.empty() ? dir_.path() : cwd;
  before_ = dir_.List();
  std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" " + redirects};
  for (const std::string& word : ProgramCommand(tool_.program)) args.push_back(word);
  for (const std::string& arg : tool_.args(input, output)) args.push_back(arg);
  return RunProgram("/bin/sh", args, options);
}

void Scene::ExpectUntouched(const std::string& target) {
  EXPECT_EQ(ReadFile(target), kOldBytes);
  EXPECT_EQ(dir_.List(), before_);
}

Reference ReferenceRun(const Tool& tool, bool large) {
  TempDir dir;
  WriteFile(dir / tool.input_name, large ? tool.large_input() : tool.input());
  RunOptions options;
  options.cwd = dir.path();
  RunResult run = RunProgram(tool.program, tool.args(tool.input_name, tool.output_name), options);
  EXPECT_EQ(run.status, 0) << tool.name << " reference run: " << run.out;
  return {ReadFile(dir / tool.output_name), {run.out, run.err}};
}

namespace {

// The size of the one file in `dir` that is neither `input_name` nor
// `output_name`, or -1 while there is none.
long TemporaryFileSize(const TempDir& dir, const Tool& tool) {
  for (const std::string& name : dir.List()) {
    if (name == tool.input_name || name == tool.output_name) continue;
    struct stat info;
    if (::stat((dir / name).c_str(), &info) == 0) return info.st_size;
  }
  return -1;
}

}  // namespace

RunResult InterruptMidway(const Tool& tool, const TempDir& dir, int signal_number, const Stop& stop,
                          RunOptions options) {
  EXPECT_EQ(::mkfifo((dir / tool.input_name).c_str(), 0644), 0);
  WriteFile(dir / tool.output_name, kOldBytes);
  options.cwd = dir.path();
  Process process(tool.program, tool.args(tool.input_name, tool.output_name), options);
  int fifo = ::open((dir / tool.input_name).c_str(), O_WRONLY);
  EXPECT_GE(fifo, 0);
  const std::string input = stop.large ? tool.large_input() : tool.input();
  // Without its last byte the run waits for more with all the rest done.
  const std::size_t first_part = stop.grown_past == 0 ? 64 * 1024 : input.size() - 1;
  EXPECT_EQ(WriteAll(fifo, input.data(), first_part), 0);
  const auto grown_past = static_cast<long>(stop.grown_past);
  auto far_enough = [&](long size) { return size >= 0 && (grown_past == 0 || size > grown_past); };
  long size = TemporaryFileSize(dir, tool);
  for (int tries = 0; tries < 1000 && !far_enough(size); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    size = TemporaryFileSize(dir, tool);
  }
  EXPECT_TRUE(far_enough(size)) << "the temporary file holds " << size << " bytes (-1: none)";
  process.Signal(signal_number);
  // Under Wine the interrupt reaches the program a while after it is sent:
  // the rest of the input waits until the run has ended (its temporary file
  // gone), or it could finish first on a busy machine.
  for (int tries = 0; TargetIsWindows() && tries < 500 && TemporaryFileSize(dir, tool) >= 0;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A program the signal ended takes no more: the writes fail, harmlessly.
  void (*old_handler)(int) = ::signal(SIGPIPE, SIG_IGN);
  (void)WriteAll(fifo, input.data() + first_part, input.size() - first_part);
  ::close(fifo);
  ::signal(SIGPIPE, old_handler);
  return process.Wait();
}

}  // namespace kv::test
