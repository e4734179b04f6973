// The two phone book conversions written as plainly as they can be: a byte
// at a time, whole strings, no buffers to refill and no block scans. They
// are what the programs' conversions must give, however those go about it;
// the tests and the fuzz targets hold the programs' conversions against
// them. Nothing here is fast, and nothing here is shared with the programs
// but the types of the results: the layout of the phone book, the texts of
// the listing and the rules of reading it are spelled out again.
#ifndef KV_TESTS_SUPPORT_REFERENCE_CONVERSIONS_H_
#define KV_TESTS_SUPPORT_REFERENCE_CONVERSIONS_H_

#include <string>
#include <string_view>

#include "phonebook/compile.h"
#include "phonebook/decompile.h"

namespace kv::test {

// A decompile's result with the listing and the console lines it wrote.
struct Decompiled {
  phonebook::DecompileResult result;
  std::string listing;
  std::string console;
};

// A compile's result with the phone book and the console text it wrote.
struct Compiled {
  phonebook::CompileResult result;
  std::string phonebook;
  std::string console;
};

inline constexpr phonebook::ProgramId kTestProgram = {"Bookvert", "v1.1"};

// The programs' own conversions of what `in` holds, run in memory, for the
// tests and the fuzz targets to hold against the references below.
inline Compiled CompileFrom(ByteReader& in) {
  MemorySink phonebook, console;
  Compiled out;
  out.result = phonebook::Compile(in, phonebook, console);
  out.phonebook = phonebook.bytes();
  out.console = console.bytes();
  return out;
}

inline Decompiled DecompileFrom(ByteReader& in) {
  MemorySink listing, console;
  Decompiled out;
  out.result = phonebook::Decompile(in, listing, console, kTestProgram);
  out.listing = listing.bytes();
  out.console = console.bytes();
  return out;
}

// The listing of `phonebook` and the console lines that go with it. A phone
// book that ends inside its structure gives kTruncated with bytes_read its
// size; the listing and console are then what was written before the read
// that ran out (the program throws such a listing away).
Decompiled ReferenceDecompile(std::string_view phonebook,
                              const phonebook::ProgramId& program = kTestProgram);

// The phone book compiled from `listing` and the console text. A listing
// that breaks the rules gives kBadListing with the problem and the line
// counter; the phone book is then what was written before (the program
// throws it away).
Compiled ReferenceCompile(std::string_view listing);

}  // namespace kv::test

#endif  // KV_TESTS_SUPPORT_REFERENCE_CONVERSIONS_H_
