// The benchmark's inputs, made by itself: the same bytes on every machine
// and every run, from a small seeded generator.
#ifndef KV_BENCH_INPUTS_H_
#define KV_BENCH_INPUTS_H_

#include <cstdint>
#include <string>

namespace kv::bench {

struct PhoneBookStats {
  std::uint64_t bytes = 0;
  int directories = 0;
  int protected_directories = 0;
  std::uint64_t entries = 0;  // Sub-Dir entries included
};

// A phone book of at least `target_bytes` bytes: directories of Russian
// names in code page 866 with telephone numbers, addresses and notes, some
// of them password protected and one with its entry collection absent.
// Returns false (errno set) when the file cannot be written.
bool MakePhoneBook(const std::string& path, std::uint64_t target_bytes, PhoneBookStats& stats);

// Small books (below 64 KB) have directories of 3 to 10 entries.
//
// An XLT table of `bytes` bytes (rounded down to whole pairs): pairs of
// any bytes, none beginning with 0x1A (that would end the table), about one
// in a thousand a CR LF pair.
bool MakeXltTable(const std::string& path, std::uint64_t bytes);

// The 324-byte Windows XLAT file of a Windows-1251 to code page 866 table
// (table number 1251).
bool MakeXlatFile(const std::string& path);

}  // namespace kv::bench

#endif  // KV_BENCH_INPUTS_H_
