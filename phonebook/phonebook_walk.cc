/*
 * Builds the walk's result when a phone book ends early, telling a cut input apart from a failed
 * read.
 */
#include "phonebook/phonebook_walk.h"

namespace kv::phonebook::walk_internal {

WalkResult EndedEarly(ByteReader& in, WalkResult::Part part) {
  const std::uint8_t* bytes = nullptr;
  while (const std::size_t count = in.Buffered(bytes)) in.Skip(count);
  WalkResult result;
  result.part = part;
  result.bytes_read = in.position();
  result.error = in.error();
  // Any nonzero errno from the reader marks a failed read; with none, the input just ended inside
  // `part`.
  result.status =
      result.error != 0 ? WalkResult::Status::kReadFailed : WalkResult::Status::kTruncated;
  return result;
}

}  // namespace kv::phonebook::walk_internal
