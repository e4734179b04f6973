// SHA-1 (FIPS 180-4), for the name-based UUIDs that the vCard export gives
// each contact. It is used as a fingerprint of names, not for security.
#ifndef KV_COMMON_HASH_SHA1_H_
#define KV_COMMON_HASH_SHA1_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Hashes a message given in any number of pieces: Add() them in order,
// then Finish() once.
class Sha1 {
 public:
  Sha1();
  void Add(std::string_view bytes);
  Sha1Digest Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 5> state_;
  std::array<std::uint8_t, 64> pending_ = {};
  std::size_t pending_size_ = 0;
  std::uint64_t length_ = 0;  // bytes added so far
};

// The digest of `bytes` in one go.
Sha1Digest Sha1Of(std::string_view bytes);

}  // namespace kv

#endif  // KV_COMMON_HASH_SHA1_H_
