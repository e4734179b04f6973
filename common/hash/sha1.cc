/*
 * Computes SHA-1 over bytes given in pieces. Add() collects them into a 64-byte pending block and
 * hands each full block to Block(), which folds it into the five-word state. Finish() appends the
 * padding and the bit length through Add() itself, so the last blocks take the same path. It then
 * writes the state out big-endian. Finish() leaves the state changed, so it is called once per
 * hash.
 */
#include "common/hash/sha1.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace kv {
namespace {

std::uint32_t RotateLeft(std::uint32_t value, int bits) {
  // Called only with 1, 5 or 30 bits, so the right shift is never by 32.
  return (value << bits) | (value >> (32 - bits));
}

// The message's words are big-endian, byte by byte, whatever the host.
std::uint32_t LoadBig32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

}  // namespace

Sha1::Sha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void Sha1::Add(std::string_view bytes) {
  length_ += bytes.size();
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // Each pass fills the pending block as far as it can, and a full block is hashed at once, so
    // pending_size_ stays below 64 between calls.
    const std::size_t take = std::min(left, pending_.size() - pending_size_);
    std::memcpy(pending_.data() + pending_size_, in, take);
    pending_size_ += take;
    in += take;
    left -= take;
    if (pending_size_ == pending_.size()) {
      Block(pending_.data());
      pending_size_ = 0;
    }
  }
}

Sha1Digest Sha1::Finish() {
  // The length is taken before padding, since the Add() calls below raise length_.
  const std::uint64_t bits = length_ * 8;
  // A 1 bit, zeros up to 56 bytes into a block, then the length in bits.
  static constexpr std::uint8_t kPadding[64] = {0x80};
  // Pads the byte count to 56 modulo 64, so that the 8 length bytes end a block. With 10 bytes
  // pending this gives 46; with 56 pending it gives 64; with 60 pending it gives 60. It is always
  // at least 1, for the 0x80 byte.
  const std::size_t pad = pending_size_ < 56 ? 56 - pending_size_ : 120 - pending_size_;
  Add(std::string_view(reinterpret_cast<const char*>(kPadding), pad));
  std::uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Add(std::string_view(reinterpret_cast<const char*>(length), sizeof length));
  assert(pending_size_ == 0);
  Sha1Digest digest;
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

void Sha1::Block(const std::uint8_t* block) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = LoadBig32(block + 4 * i);
  // Each later schedule word is the left-rotated XOR of four earlier ones.
  for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f = 0, k = 0;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    // The four rounds of 20 steps differ only in f and k; the five words then shift down one
    // place.
    const std::uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

Sha1Digest Sha1Of(std::string_view bytes) {
  Sha1 hash;
  hash.Add(bytes);
  return hash.Finish();
}

}  // namespace kv
