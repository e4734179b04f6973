// Phone book -> listing. Any input decompiles as the plainly written
// reference does, in large reads and in short ones; it either decompiles into
// a complete listing or is reported as cut short at its own size. A listing
// that compiles reaches a fixed point: its phone book decompiles and compiles
// back to the same bytes. A phone book that the listing holds whole comes
// back as the same listing.
#include <cstdint>
#include <string_view>

#include "fuzz/conversions.h"
#include "fuzz/fuzz_check.h"

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kv::phonebook::CompileResult;
  using Status = kv::phonebook::DecompileResult::Status;
  std::string_view phonebook(reinterpret_cast<const char*>(data), size);
  kv::fuzz::Decompiled first = kv::fuzz::DecompileBytes(phonebook);
  FUZZ_CHECK(first.result.status != Status::kReadFailed);
  if (first.result.status == Status::kTruncated) {
    FUZZ_CHECK(first.result.bytes_read == size);
    return 0;
  }
  FUZZ_CHECK(EndsWith(first.listing, "; [End of decompiled phonebook]\r\n"));

  kv::fuzz::Compiled compiled = kv::fuzz::CompileBytes(first.listing);
  bool lossless = kv::fuzz::ShapeOf(phonebook).lossless;
  FUZZ_CHECK(compiled.result.status != CompileResult::Status::kReadFailed);
  FUZZ_CHECK(!lossless || compiled.result.status == CompileResult::Status::kOk);
  if (compiled.result.status != CompileResult::Status::kOk) return 0;

  kv::fuzz::Decompiled second = kv::fuzz::DecompileBytes(compiled.phonebook);
  FUZZ_CHECK(second.result.status == Status::kOk);
  if (lossless) FUZZ_CHECK(second.listing == first.listing);
  if (!kv::fuzz::ShapeOf(compiled.phonebook).stray_sub_dir) {
    kv::fuzz::Compiled again = kv::fuzz::CompileBytes(second.listing);
    FUZZ_CHECK(again.result.status == CompileResult::Status::kOk);
    FUZZ_CHECK(again.phonebook == compiled.phonebook);
  }
  return 0;
}
