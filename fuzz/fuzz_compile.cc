// Listing -> phone book. Any text compiles as the plainly written reference
// does, in large reads and in short ones; it either compiles or stops at one
// of the documented errors, on a line the listing has; a phone book it
// compiles to decompiles, and compiling that listing gives the same bytes
// again (unless the listing named an entry "..", which the next listing
// shows as the Sub-Dir comment and so drops).
#include <cstdint>
#include <string_view>

#include "fuzz/conversions.h"
#include "fuzz/fuzz_check.h"

namespace {

// The line reads compiling makes at most: a piece of up to 254 bytes (LF
// included) per read, CR bytes dropped, the text ending at 0x1A, plus the
// read that finds the end.
std::uint64_t MaxLineReads(std::string_view text) {
  std::uint64_t reads = 1;
  std::size_t piece = 0;
  for (char byte : text) {
    if (byte == '\x1A') break;
    if (byte == '\r') continue;
    if (++piece == 254 || byte == '\n') {
      ++reads;
      piece = 0;
    }
  }
  return reads + (piece > 0 ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kv::phonebook::CompileResult;
  std::string_view listing(reinterpret_cast<const char*>(data), size);
  kv::fuzz::Compiled compiled = kv::fuzz::CompileBytes(listing);
  FUZZ_CHECK(compiled.result.status != CompileResult::Status::kReadFailed);
  if (compiled.result.status == CompileResult::Status::kBadListing) {
    std::string_view problem = compiled.result.problem;
    FUZZ_CHECK(problem == kv::phonebook::kNeedDirectory ||
               problem == kv::phonebook::kNeedDirectoryOrEntry ||
               problem == kv::phonebook::kTooManyEntries ||
               problem == kv::phonebook::kTooManyDirectories);
    FUZZ_CHECK(compiled.result.line >= 1 && compiled.result.line <= MaxLineReads(listing));
    return 0;
  }
  kv::fuzz::Decompiled decompiled = kv::fuzz::DecompileBytes(compiled.phonebook);
  FUZZ_CHECK(decompiled.result.status == kv::phonebook::DecompileResult::Status::kOk);
  kv::fuzz::Compiled again = kv::fuzz::CompileBytes(decompiled.listing);
  FUZZ_CHECK(again.result.status == CompileResult::Status::kOk);
  FUZZ_CHECK(again.result.directories == compiled.result.directories);
  if (!kv::fuzz::ShapeOf(compiled.phonebook).stray_sub_dir) {
    FUZZ_CHECK(again.phonebook == compiled.phonebook);
  }
  return 0;
}
