// vCard and CSV -> listing: the readers of other programs' files. Any bytes,
// read as vCards and as CSV, import without a crash; the import holds at
// most a bounded multiple of the input in memory at once; and a listing it
// writes without an error compiles, into as many directories as it says.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

#include "common/charset/charset.h"
#include "common/io/byte_io.h"
#include "contacts/contact_import.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/reference_conversions.h"

namespace {

// What operator new holds now, and the most it held since the last reset.
std::size_t held = 0;
std::size_t most_held = 0;

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  held += malloc_usable_size(block);
  if (held > most_held) most_held = held;
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  held -= malloc_usable_size(block);
  std::free(block);
}

// The most an import may hold: a multiple of its input, and room for what
// it holds whatever the input (the listing writer's block of 256 KiB, the
// UTF-8 converter's wide table of 128 KiB, a converter's buffers, and the
// problems an import keeps to name: at most ImportNotes::kKept lines).
constexpr std::size_t kBytesPerInputByte = 64;
constexpr std::size_t kFixedRoom = 1024 * 1024;

// A run's own converter, as each run of bookvert has; `replace` as
// --replace-unmappable.
void Import(std::string_view input, kv::phonebook::ImportFormat format, bool replace) {
  const std::unique_ptr<kv::CharsetConverter> to_code_page = kv::OpenToCodePage("UTF-8", 866);
  FUZZ_CHECK(to_code_page != nullptr);
  const kv::phonebook::ImportTarget target = {*to_code_page, 866, kv::test::kTestProgram, "",
                                              replace,       ""};
  kv::MemorySink listing;
  const std::size_t before = held;
  most_held = held;
  const kv::phonebook::ImportResult result =
      kv::phonebook::ImportContacts(input, format, target, listing);
  FUZZ_CHECK(most_held - before <= kBytesPerInputByte * input.size() + kFixedRoom);
  if (result.error) {
    FUZZ_CHECK(result.error->line >= 1);
    FUZZ_CHECK(!result.error->text.empty());
    return;
  }
  kv::MemorySource source(listing.bytes());
  kv::ByteReader in(source);
  const kv::test::Compiled compiled = kv::test::CompileFrom(in);
  FUZZ_CHECK(compiled.result.status == kv::phonebook::CompileResult::Status::kOk);
  FUZZ_CHECK(static_cast<std::uint64_t>(compiled.result.directories) == result.directories);
}

}  // namespace

// Every allocation of ordinary alignment is counted. The aligned forms are
// left to the runtime, which pairs them with its own.
void* operator new(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Import(input, kv::phonebook::ImportFormat::kVcard, size % 2 == 0);
  Import(input, kv::phonebook::ImportFormat::kCsv, size % 2 == 1);
  return 0;
}
