// Both conversions of a phone book run in memory, with what they printed, for
// the unit and round-trip tests.
#ifndef KV_TESTS_PHONEBOOK_RUNS_H_
#define KV_TESTS_PHONEBOOK_RUNS_H_

#include <string>

#include "common/io/byte_io.h"
#include "phonebook/compile.h"
#include "phonebook/decompile.h"
#include "tests/support/test_support.h"

namespace kv::test {

struct Compiled {
  phonebook::CompileResult result;
  std::string phonebook;
  std::string console;
};

inline Compiled CompileFrom(ByteReader& in) {
  MemorySink phonebook, console;
  Compiled out;
  out.result = phonebook::Compile(in, phonebook, console);
  out.phonebook = phonebook.bytes();
  out.console = console.bytes();
  return out;
}

inline std::string ToDebugString(const Compiled& out) {
  return "status " + std::to_string(static_cast<int>(out.result.status)) + ", line " +
         std::to_string(out.result.line) + ", phonebook " + ToHex(out.phonebook) + ", console " +
         out.console;
}

struct Decompiled {
  phonebook::DecompileResult result;
  std::string listing;
  std::string console;
};

inline Decompiled DecompileFrom(ByteReader& in) {
  MemorySink listing, console;
  Decompiled out;
  out.result = phonebook::Decompile(in, listing, console, {"Bookvert", "v1.1"});
  out.listing = listing.bytes();
  out.console = console.bytes();
  return out;
}

inline std::string ToDebugString(const Decompiled& out) {
  return "status " + std::to_string(static_cast<int>(out.result.status)) + ", bytes read " +
         std::to_string(out.result.bytes_read) + ", listing " + out.listing + ", console " +
         out.console;
}

}  // namespace kv::test

#endif  // KV_TESTS_PHONEBOOK_RUNS_H_
