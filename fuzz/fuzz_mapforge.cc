// XLAT -> XLT. The framing checks accept exactly the 324-byte files whose
// length word is 322, and the table written from them lists each changed
// code once, ascending, outside 32..127; applying it to the identity gives
// back the XLAT table.
#include <cstdint>
#include <string_view>

#include "common/io/byte_io.h"
#include "fuzz/fuzz_check.h"
#include "xlt/mapforge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kv::MemorySource source(bytes);
  kv::ByteReader in(source, 16);
  kv::xlt::XlatFile xlat;
  using kv::xlt::ResultCode;
  ResultCode result = kv::xlt::ReadXlatFile(in, size, xlat);
  // The size given is the true one, so no read comes short.
  FUZZ_CHECK(result != ResultCode::kLengthWordShort && result != ResultCode::kTableIdShort &&
             result != ResultCode::kTableShort);
  bool convertible = size == 324 && data[0] == 0x42 && data[1] == 0x01;
  FUZZ_CHECK((result == ResultCode::kSuccessful) == convertible);
  if (!convertible) return 0;

  kv::MemorySink out;
  kv::xlt::WriteXltTable(xlat, out);
  const std::string& table = out.bytes();
  FUZZ_CHECK(table.size() % 2 == 0 && table.size() <= 2 * 160);
  std::uint8_t map[256];
  for (int code = 0; code < 256; ++code) map[code] = static_cast<std::uint8_t>(code);
  int previous = -1;
  for (std::size_t i = 0; i < table.size(); i += 2) {
    int code = static_cast<std::uint8_t>(table[i]);
    int replacement = static_cast<std::uint8_t>(table[i + 1]);
    FUZZ_CHECK(code > previous && (code < 32 || code >= 128) && replacement != code);
    map[code] = static_cast<std::uint8_t>(replacement);
    previous = code;
  }
  for (int code = 0; code < 32; ++code) FUZZ_CHECK(map[code] == data[4 + code]);
  for (int code = 128; code < 256; ++code) FUZZ_CHECK(map[code] == data[4 + code - 96]);
  return 0;
}
