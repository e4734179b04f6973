// SHA-1 against the published test vectors, in pieces cut anywhere, and the
// name-based UUIDs built on it against known ones.
#include <gtest/gtest.h>

#include <string>

#include "common/hash/sha1.h"
#include "common/hash/uuid.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

std::string DigestHex(const Sha1Digest& digest) {
  return test::ToHex(std::string(digest.begin(), digest.end()));
}

struct Vector {
  std::string message;
  const char* digest;
};

// FIPS 180 examples, and lengths around the padding's block boundary
// (55 bytes still take one block, 56 take two), as Python's hashlib gives them.
const Vector kVectors[] = {
    {"", "DA 39 A3 EE 5E 6B 4B 0D 32 55 BF EF 95 60 18 90 AF D8 07 09"},
    {"abc", "A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84 98 3E 44 1C 3B D2 6E BA AE 4A A1 F9 51 29 E5 E5 46 70 F1"},
    {std::string(55, 'a'), "C1 C8 BB DC 22 79 6E 28 C0 E1 51 63 D2 08 99 B6 56 21 D6 5A"},
    {std::string(56, 'a'), "C2 DB 33 0F 60 83 85 4C 99 D4 B5 BF B6 E8 F2 9F 20 1B E6 99"},
    {std::string(64, 'a'), "00 98 BA 82 4B 5C 16 42 7B D7 A1 12 2A 5A 44 2A 25 EC 64 4D"},
    {std::string(1000000, 'a'), "34 AA 97 3C D4 C4 DA A4 F6 1E EB 2B DB AD 27 31 65 34 01 6F"},
};

TEST(Sha1, PublishedVectors) {
  for (const Vector& vector : kVectors) {
    SCOPED_TRACE(vector.message.size());
    EXPECT_EQ(DigestHex(Sha1Of(vector.message)), vector.digest);
  }
}

TEST(Sha1, MessageInPiecesCutAnywhere) {
  const std::string message =
      "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq" + std::string(100, '\xD0');
  const std::string whole = DigestHex(Sha1Of(message));
  for (std::size_t first = 0; first <= message.size(); ++first) {
    for (std::size_t second = first; second <= message.size(); second += 7) {
      Sha1 hash;
      hash.Add(std::string_view(message).substr(0, first));
      hash.Add(std::string_view(message).substr(first, second - first));
      hash.Add(std::string_view(message).substr(second));
      ASSERT_EQ(DigestHex(hash.Finish()), whole) << first << " " << second;
    }
  }
}

// The DNS namespace of RFC 4122, appendix C.
constexpr Uuid kDnsNamespace = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

TEST(Uuid, NameBasedVersionFive) {
  // As Python's uuid.uuid5(uuid.NAMESPACE_DNS, name) gives them.
  EXPECT_EQ(UuidText(NameBasedUuid(kDnsNamespace, "python.org")),
            "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_EQ(UuidText(NameBasedUuid(kDnsNamespace, "www.example.com")),
            "2ed6657d-e927-568b-95e1-2665a8aea6a2");
  EXPECT_EQ(UuidText(NameBasedUuid(kDnsNamespace, "")), "4ebd0208-8328-5d69-8c44-ec50939c0967");
}

}  // namespace
}  // namespace kv
