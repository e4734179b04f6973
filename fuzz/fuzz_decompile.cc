// Phone book -> listing. Any input either decompiles into a complete
// listing or is reported as cut short at its own size; nothing in between.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/byte_io.h"
#include "phonebook/decompile.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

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
  Check(result.status != Status::kReadFailed);
  if (result.status == Status::kTruncated) {
    Check(result.bytes_read == size);
    return 0;
  }
  Check(EndsWith(listing.bytes(), "; [End of decompiled phonebook]\r\n"));
  Check(EndsWith(console.bytes(), "\r\n"));
  return 0;
}
