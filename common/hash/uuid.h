// Name-based UUIDs (version 5, RFC 4122 section 4.3): the same namespace and
// name give the same UUID on every run and platform.
#ifndef KV_COMMON_HASH_UUID_H_
#define KV_COMMON_HASH_UUID_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

using Uuid = std::array<std::uint8_t, 16>;

// The UUID of `name` (any bytes) in `name_space`: SHA-1 of the namespace's
// 16 bytes and the name, cut to 16 bytes, with the version and variant set.
Uuid NameBasedUuid(const Uuid& name_space, std::string_view name);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower-case hex.
std::string UuidText(const Uuid& uuid);

}  // namespace kv

#endif  // KV_COMMON_HASH_UUID_H_
