/*
 * Holds the out-of-line parts of the byte streams. ReadAll drains a source into a string.
 * MemorySource serves bytes from memory. LookAheadSource serves a prefix read up front, then the
 * rest. ByteReader buffers a source for byte, exact-count and bulk reads. Within ByteReader, only
 * Refill() and Gather() read the source; both land each read at its place in a page and zero the
 * slack after the buffered bytes. An end or failed read sets ended_. Gather() holds the errno in
 * pending_error_ until the bytes before it are used up.
 */
#include "common/io/byte_io.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

namespace kv {

int ReadAll(ByteSource& source, std::string& bytes, std::size_t limit) {
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() < limit) {
    const std::size_t held = bytes.size();
    // Grows by at most 64 KiB, never past `limit`; the resize after the read trims to what
    // arrived, so no filler remains.
    bytes.resize(held + std::min(kChunk, limit - held));
    const std::ptrdiff_t count =
        source.Read(reinterpret_cast<std::uint8_t*>(bytes.data()) + held, bytes.size() - held);
    bytes.resize(held + static_cast<std::size_t>(count > 0 ? count : 0));
    // The bytes of earlier reads stay in `bytes`.
    if (count < 0) return source.error();
    if (count == 0) break;
  }
  return 0;
}

std::ptrdiff_t MemorySource::Read(std::uint8_t* buffer, std::size_t capacity) {
  std::size_t count = std::min(capacity, bytes_.size() - offset_);
  if (count == 0) return 0;
  std::memcpy(buffer, bytes_.data() + offset_, count);
  offset_ += count;
  return static_cast<std::ptrdiff_t>(count);
}

LookAheadSource::LookAheadSource(ByteSource& source, std::size_t count)
    : source_(source), start_(count, '\0') {
  std::size_t have = 0;
  while (have < count) {
    const std::ptrdiff_t got =
        source.Read(reinterpret_cast<std::uint8_t*>(start_.data()) + have, count - have);
    // stop_ takes 0 or -1 only if reading ahead stops early; if `count` bytes arrive it stays 1,
    // and Read() goes on to the source.
    if (got <= 0) {
      stop_ = got;
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  start_.resize(have);
}

std::ptrdiff_t LookAheadSource::Read(std::uint8_t* buffer, std::size_t capacity) {
  if (handed_ < start_.size()) {
    const std::size_t count = std::min(capacity, start_.size() - handed_);
    std::memcpy(buffer, start_.data() + handed_, count);
    handed_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  // A stop met while reading ahead is returned again on every call rather than reading the source.
  if (stop_ <= 0) return stop_;
  return source_.Read(buffer, capacity);
}

ByteReader::ByteReader(ByteSource& source, std::size_t buffer_size)
    : source_(source),
      storage_(kPage + std::max(buffer_size, kMinBufferSize) + kReadSlack),
      buffer_(storage_.get()),
      capacity_(std::max(buffer_size, kMinBufferSize)) {}

// The rare road of BufferedAtLeast(): fewer than `count` bytes are buffered.
std::size_t ByteReader::Gather(std::size_t count, const std::uint8_t*& bytes) {
  assert(count <= kMinBufferSize);
  if (!ended_) {
    // The bytes kept go where the next read then lands in its page.
    const std::size_t kept = limit_ - next_;
    // start + kept is PlaceInPage() modulo kPage. Example, with a page longer than 100 bytes: kept
    // 10 and PlaceInPage() 100 give start 90, with the bytes ending at 100.
    const std::size_t start = (PlaceInPage() + kPage - kept % kPage) % kPage;
    std::memmove(buffer_ + start, buffer_ + next_, kept);
    next_ = start;
    limit_ = start + kept;
    // Reads until `count` bytes are held; each read may fill the rest of capacity_.
    while (limit_ - start < count) {
      const std::ptrdiff_t got = source_.Read(buffer_ + limit_, start + capacity_ - limit_);
      if (got <= 0) {
        // A failed read counts once the bytes before it are used up: a
        // reader that stops earlier (at an end mark) never meets it.
        ended_ = true;
        if (got < 0) pending_error_ = source_.error();
        break;
      }
      limit_ += static_cast<std::size_t>(got);
      read_ += static_cast<std::uint64_t>(got);
    }
  }
  EndWithSlack();
  bytes = buffer_ + next_;
  // The held error surfaces only when nothing is left for the caller.
  if (limit_ == next_) error_ = pending_error_;
  return limit_ - next_;
}

bool ByteReader::Refill() {
  if (ended_) {
    error_ = pending_error_;
    return false;
  }
  const std::size_t start = PlaceInPage();
  // Refill() is called only once next_ equals limit_, so the whole capacity is free.
  std::ptrdiff_t got = source_.Read(buffer_ + start, capacity_);
  if (got <= 0) {
    ended_ = true;
    // Kept as pending too, so that asking again keeps the error.
    if (got < 0) error_ = pending_error_ = source_.error();
    return false;
  }
  next_ = start;
  limit_ = start + static_cast<std::size_t>(got);
  read_ += static_cast<std::uint64_t>(got);
  EndWithSlack();
  return true;
}

bool ByteReader::ReadAcross(void* out, std::size_t count) {
  auto* dest = static_cast<std::uint8_t*>(out);
  while (count > 0) {
    if (next_ == limit_ && !Refill()) return false;
    // Each pass copies what is buffered and refills when it runs out; on failure the bytes copied
    // so far stay consumed.
    std::size_t chunk = std::min(count, limit_ - next_);
    std::memcpy(dest, buffer_ + next_, chunk);
    next_ += chunk;
    consumed_ += chunk;
    dest += chunk;
    count -= chunk;
  }
  return true;
}

void ByteSink::WriteWord(std::uint16_t word) {
  std::uint8_t bytes[2];
  StoreLittle16(bytes, word);
  Write(bytes, 2);
}

void MemorySink::Write(const void* data, std::size_t count) {
  if (count == 0) return;
  bytes_.append(static_cast<const char*>(data), count);
}

void MemorySink::PatchAt(std::uint64_t offset, const void* data, std::size_t count) {
  // Only bytes already written are overwritten, so the string's size never changes.
  assert(offset <= bytes_.size() && count <= bytes_.size() - offset);
  bytes_.replace(static_cast<std::size_t>(offset), count, static_cast<const char*>(data), count);
}

}  // namespace kv
