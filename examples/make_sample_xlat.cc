// Writes the sample XLAT file bundled as examples/xlat866.bin: the table that
// translates Windows-1251 text into code page 866, table id 866, so that
// Mapforge turns it into win866.xlt.
//
//   make_sample_xlat OUTPUT
//
// The table maps each Windows-1251 byte to the code page 866 byte of the
// same character (examples/cp1251.h). The codes 0 to 31 are the same control
// characters in both and stay as they are.
#include <cstdint>
#include <cstdio>

#include "common/io/byte_io.h"
#include "examples/cp1251.h"

namespace {

using kv::examples::Cp1251ToCp866;

constexpr std::uint16_t kTableId = 866;
constexpr std::size_t kTableLength = 320;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_xlat OUTPUT\n");
    return 1;
  }
  kv::MemorySink out;
  out.WriteWord(kTableLength + 2);  // the bytes after the length word
  out.WriteWord(kTableId);
  for (int code = 0; code < 32; ++code)
    out.WriteByte(Cp1251ToCp866(static_cast<std::uint8_t>(code)));
  for (int code = 128; code < 256; ++code)
    out.WriteByte(Cp1251ToCp866(static_cast<std::uint8_t>(code)));
  for (std::size_t i = 160; i < kTableLength; ++i) out.WriteByte(0);  // not used

  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 2;
  bool ok = std::fwrite(out.bytes().data(), 1, out.bytes().size(), file) == out.bytes().size();
  return std::fclose(file) == 0 && ok ? 0 : 2;
}
