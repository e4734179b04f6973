/*
 * Encodes a code point as one to four UTF-8 bytes, chosen by its range, and decodes the sequence
 * at the start of a text by its lead byte. Decoding checks each continuation byte, then rejects
 * overlong forms, surrogates and values past U+10FFFF. AppendUtf8 goes through EncodeUtf8 with a
 * four-byte scratch array.
 */
#include "common/charset/utf8.h"

namespace kv {

std::size_t EncodeUtf8(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    // Example: U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out[0] = static_cast<char>(0xC0 | code_point >> 6);
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | code_point >> 12);
    out[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  // Everything from 0x10000 up takes four bytes; the header's limit of U+10FFFF is not checked
  // here.
  out[0] = static_cast<char>(0xF0 | code_point >> 18);
  out[1] = static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

void AppendUtf8(char32_t code_point, std::string& out) {
  char bytes[4];
  // EncodeUtf8 returns the count, so only the bytes it wrote are appended.
  out.append(bytes, EncodeUtf8(code_point, bytes));
}

Utf8Character DecodeUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  // The sequence's length and the least code point it may hold (less would
  // be an overlong form), by its lead byte.
  std::size_t length = 0;
  char32_t least = 0;
  // 0xC0 and 0xC1 are left out because every 2-byte sequence they lead is overlong, and so are
  // stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return {};
  }
  // A sequence cut short is rejected before any continuation is read, so the loop never reads past
  // `text`.
  if (text.size() < length) return {};
  // 0x7F >> length keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsUtf8Continuation(byte)) return {};
    code_point = code_point << 6 | (byte & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  // Examples: E0 80 80 decodes to 0, below 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80
  // gives 0x110000.
  if (code_point < least || surrogate || code_point > 0x10FFFF) return {};
  return {code_point, length};
}

}  // namespace kv
