// Decompiling: phone book bytes in, listing text and console report out.
#ifndef KV_PHONEBOOK_DECOMPILE_H_
#define KV_PHONEBOOK_DECOMPILE_H_

#include <cstdint>
#include <string_view>

#include "common/charset/name_display.h"
#include "common/io/byte_io.h"

namespace kv::phonebook {

struct DecompileResult {
  enum class Status {
    kOk,
    kTruncated,   // the phone book ends inside its structure
    kReadFailed,  // reading failed (see error)
  };
  Status status = Status::kOk;
  std::uint64_t bytes_read = 0;   // for kTruncated: the size of the input
  int error = 0;                  // for kReadFailed: the errno
  int protected_directories = 0;  // listed without their entries
};

struct ProgramId {
  std::string_view name;
  std::string_view version;
};

// Reads the whole phone book from `in`, writes its listing to `listing` and
// the per-directory report lines to `console` ("Directories in phonebook: N",
// "*name [count]"), each name through `names`. The caller prints the lines
// around them. On a failed result the listing is incomplete and must be
// thrown away. A listing written in a `charset` names it in its header.
[[nodiscard]] DecompileResult Decompile(ByteReader& in, ByteSink& listing, ByteSink& console,
                                        const ProgramId& program,
                                        const NameDisplay& names = NamesAsTheyAre(),
                                        std::string_view charset = {});

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_DECOMPILE_H_
