// Phone book -> listing. Any input either decompiles into a complete
// listing or is reported as cut short at its own size; nothing in between.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/byte_io.h"
#include "fuzz/fuzz_check.h"
#include "phonebook/decompile.h"

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view phonebook(reinterpret_cast<const char*>(data), size);
  kv::MemorySource source(phonebook);
  kv::ByteReader in(source, 64);
  kv::MemorySink listing, console;
  auto result = kv::phonebook::Decompile(in, listing, console, {"Bookvert", "v1.1"});
  using Status = kv::phonebook::DecompileResult::Status;
  FUZZ_CHECK(result.status != Status::kReadFailed);
  if (result.status == Status::kTruncated) {
    FUZZ_CHECK(result.bytes_read == size);
    return 0;
  }
  FUZZ_CHECK(EndsWith(listing.bytes(), "; [End of decompiled phonebook]\r\n"));
  FUZZ_CHECK(EndsWith(console.bytes(), "\r\n"));
  return 0;
}
