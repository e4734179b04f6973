// Unit tests of the UTF-8 unit: every length both ways, and every way a
// sequence can be malformed read as no character.
#include "common/charset/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace kv {
namespace {

using test::Hex;
using test::ToHex;

TEST(Utf8, EachLengthBothWays) {
  const struct {
    char32_t code_point;
    const char* bytes;  // hex
  } cases[] = {
      {0x00, "00"},
      {0x7F, "7F"},
      {0x80, "C2 80"},
      {0x7FF, "DF BF"},
      {0x800, "E0 A0 80"},
      {0x0416, "D0 96"},
      {0xFFFD, "EF BF BD"},
      {0x10000, "F0 90 80 80"},
      {0x10FFFF, "F4 8F BF BF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string encoded;
    AppendUtf8(c.code_point, encoded);
    EXPECT_EQ(ToHex(encoded), c.bytes);
    // Decoding stops at the end of the character.
    const Utf8Character decoded = DecodeUtf8(Hex(c.bytes) + "41");
    EXPECT_EQ(decoded.code_point, c.code_point);
    EXPECT_EQ(decoded.length, encoded.size());
  }
}

TEST(Utf8, MalformedSequencesAreNoCharacter) {
  for (const char* bytes : {
           "",             // nothing
           "80",           // a continuation first
           "BF 41",        //
           "C0 80",        // overlong forms
           "C1 BF",        //
           "E0 9F BF",     //
           "F0 8F BF BF",  //
           "ED A0 80",     // a surrogate
           "F4 90 80 80",  // past U+10FFFF
           "F5 80 80 80",  //
           "FF",           //
           "C3",           // cut short
           "E2 82",        //
           "F0 9F 98",     //
           "C3 41",        // a lead without its continuation
           "E2 28 A1",     //
       }) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(DecodeUtf8(Hex(bytes)).length, 0u);
  }
}

TEST(Utf8, ContinuationBytes) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(IsUtf8Continuation(static_cast<unsigned char>(byte)), byte >= 0x80 && byte < 0xC0)
        << byte;
  }
}

}  // namespace
}  // namespace kv
