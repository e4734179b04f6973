// Both conversions of a phone book run in memory, with what they printed, for
// the unit and round-trip tests, and held against the reference conversions.
#ifndef KV_TESTS_PHONEBOOK_RUNS_H_
#define KV_TESTS_PHONEBOOK_RUNS_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "phonebook/compile.h"
#include "phonebook/decompile.h"
#include "tests/support/reference_conversions.h"
#include "tests/support/test_support.h"
#include "tests/support/through_buffers.h"

namespace kv::test {

inline std::string ToDebugString(const Compiled& out) {
  return "status " + std::to_string(static_cast<int>(out.result.status)) + ", line " +
         std::to_string(out.result.line) + ", phonebook " + ToHex(out.phonebook) + ", console " +
         out.console;
}

inline std::string ToDebugString(const Decompiled& out) {
  return "status " + std::to_string(static_cast<int>(out.result.status)) + ", bytes read " +
         std::to_string(out.result.bytes_read) + ", listing " + out.listing + ", console " +
         out.console;
}

// What a run of Bookvert shows of a conversion: the status with the byte
// count or the problem and line that go with it, the console, and the
// output with what is said about it only when the conversion succeeded,
// since the run throws a failed conversion's output away.
inline std::string Shown(const Decompiled& out) {
  std::string text = "status " + std::to_string(static_cast<int>(out.result.status)) +
                     ", bytes read " + std::to_string(out.result.bytes_read) + "\nconsole\n" +
                     out.console;
  if (out.result.status != phonebook::DecompileResult::Status::kOk) return text;
  return text + "\nprotected " + std::to_string(out.result.protected_directories) + "\nlisting\n" +
         out.listing;
}

inline std::string Shown(const Compiled& out) {
  std::string text = "status " + std::to_string(static_cast<int>(out.result.status)) + ", " +
                     std::string(out.result.problem) + " in line " +
                     std::to_string(out.result.line) + "\nconsole\n" + out.console;
  if (out.result.status != phonebook::CompileResult::Status::kOk) return text;
  return text + "\ndirectories " + std::to_string(out.result.directories) + "\nphonebook\n" +
         ToHex(out.phonebook);
}

// Decompiles `phonebook` in short reads and in large ones (see
// ThroughTinyAndLargeBuffers), and expects what the reference makes of it.
inline Decompiled DecompileAsTheReference(std::string_view phonebook) {
  Decompiled out = ThroughTinyAndLargeBuffers(phonebook, DecompileFrom);
  EXPECT_EQ(Shown(out), Shown(ReferenceDecompile(phonebook)))
      << "the reference decompiles it otherwise";
  return out;
}

// Compiles `listing` in short reads and in large ones, and expects what the
// reference makes of it.
inline Compiled CompileAsTheReference(std::string_view listing) {
  Compiled out = ThroughTinyAndLargeBuffers(listing, CompileFrom);
  EXPECT_EQ(Shown(out), Shown(ReferenceCompile(listing))) << "the reference compiles it otherwise";
  return out;
}

}  // namespace kv::test

#endif  // KV_TESTS_PHONEBOOK_RUNS_H_
