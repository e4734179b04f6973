#include "common/io/byte_io.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace kv {

std::ptrdiff_t MemorySource::Read(std::uint8_t* buffer, std::size_t capacity) {
  std::size_t count = std::min(capacity, bytes_.size() - offset_);
  if (count == 0) return 0;
  std::memcpy(buffer, bytes_.data() + offset_, count);
  offset_ += count;
  return static_cast<std::ptrdiff_t>(count);
}

ByteReader::ByteReader(ByteSource& source, std::size_t buffer_size)
    : source_(source), buffer_(new std::uint8_t[buffer_size]), capacity_(buffer_size) {}

bool ByteReader::Refill() {
  if (ended_) return false;
  std::ptrdiff_t got = source_.Read(buffer_.get(), capacity_);
  if (got <= 0) {
    ended_ = true;
    if (got < 0) error_ = source_.error();
    return false;
  }
  next_ = 0;
  limit_ = static_cast<std::size_t>(got);
  return true;
}

bool ByteReader::ReadAcross(void* out, std::size_t count) {
  auto* dest = static_cast<std::uint8_t*>(out);
  while (count > 0) {
    if (next_ == limit_ && !Refill()) return false;
    std::size_t chunk = std::min(count, limit_ - next_);
    std::memcpy(dest, buffer_.get() + next_, chunk);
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

void SinkBuffer::Take() {
  data_ = sink_.Lend(capacity_);
  lent_ = data_ != nullptr;
  if (lent_) return;
  if (!own_) own_.reset(new std::uint8_t[capacity_]);
  data_ = own_.get();
}

void SinkBuffer::Hand(std::size_t count) {
  assert(count <= capacity_);
  if (lent_) {
    sink_.WriteLent(count);
  } else {
    sink_.Write(data_, count);
  }
  Take();
}

void MemorySink::Write(const void* data, std::size_t count) {
  if (count == 0) return;
  bytes_.append(static_cast<const char*>(data), count);
}

void MemorySink::PatchAt(std::uint64_t offset, const void* data, std::size_t count) {
  assert(offset <= bytes_.size() && count <= bytes_.size() - offset);
  bytes_.replace(static_cast<std::size_t>(offset), count, static_cast<const char*>(data), count);
}

}  // namespace kv
