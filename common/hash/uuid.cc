/*
 * Derives a version 5 UUID from the SHA-1 of the namespace bytes and then the name, keeping 16 of
 * the 20 digest bytes. Formats a UUID as lower-case hex.
 */
#include "common/hash/uuid.h"

#include "common/hash/sha1.h"

namespace kv {

Uuid NameBasedUuid(const Uuid& name_space, std::string_view name) {
  Sha1 hash;
  hash.Add(std::string_view(reinterpret_cast<const char*>(name_space.data()), name_space.size()));
  hash.Add(name);
  const Sha1Digest digest = hash.Finish();
  Uuid uuid;
  for (std::size_t i = 0; i < uuid.size(); ++i) uuid[i] = digest[i];
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x50);  // version 5
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  return uuid;
}

std::string UuidText(const Uuid& uuid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[uuid[i] >> 4];
    text += kDigits[uuid[i] & 0x0F];
  }
  return text;
}

}  // namespace kv
