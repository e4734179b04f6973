// What the safe output file does the same way on every system: the blocks
// it fills and hands to its writer, and patches of bytes already written.
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "common/output/safe_output.h"
#include "common/output/write_all.h"

namespace kv {
namespace {

constexpr std::size_t kBlockSize = BlockWriter::kBlockSize;
static_assert(SafeOutputFile::kFlushAt <= kBlockSize, "a block holds what is buffered");

}  // namespace

// The blocks break where a plain buffer of kFlushAt bytes would flush: a
// write that does not fit hands over what is buffered, and one of kFlushAt
// bytes or more goes out whole (in one block, as the phone book compiler's
// flushes do), so that the bytes still buffered at the commit are the same.
void SafeOutputFile::Write(const void* data, std::size_t count) {
  if (count == 0) return;  // an empty text may come with no buffer at all
  if (error_ != 0 || fd_ < 0) return Fail(EBADF);
  if (buffered_ + count > kFlushAt && HandBlock() != 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (count < kFlushAt) {
    std::memcpy(writer_.block() + buffered_, bytes, count);
    buffered_ += count;
    return;
  }
  while (count > 0) {
    buffered_ = std::min(count, kBlockSize);
    std::memcpy(writer_.block(), bytes, buffered_);
    bytes += buffered_;
    count -= buffered_;
    if (HandBlock() != 0) return;
  }
}

std::uint8_t* SafeOutputFile::Lend(std::size_t count) {
  if (error_ != 0 || fd_ < 0 || buffered_ != 0 || count > kBlockSize) return nullptr;
  return writer_.block();
}

// As Write() of the bytes that are already in place: a block of kFlushAt
// bytes or more goes out whole, a smaller one stays buffered.
void SafeOutputFile::WriteLent(std::size_t count) {
  assert(buffered_ == 0 && count <= kBlockSize);
  if (count == 0) return;
  if (error_ != 0 || fd_ < 0) return Fail(EBADF);
  buffered_ = count;
  if (count >= kFlushAt) (void)HandBlock();
}

int SafeOutputFile::Settle() {
  if (fd_ >= 0 && error_ == 0) {
    if (int error = writer_.WaitWritten(writer_.handed())) Fail(error);
  }
  return error_;
}

int SafeOutputFile::HandBlock() {
  // A temporary file is written on a thread of its own from its second block
  // on; a spool (the device's own write comes at the commit) stays on this
  // thread.
  if (!writer_.start_tried() && !to_device_) StartWritingThread();
  writer_.Hand(buffered_);
  buffered_ = 0;
  if (int error = writer_.error()) Fail(error);
  return error_;
}

void SafeOutputFile::PatchAt(std::uint64_t offset, const void* data, std::size_t count) {
  if (error_ != 0 || fd_ < 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::uint64_t handed = writer_.handed();
  if (offset < handed) {
    // Bytes handed over are patched in the file, once they are there.
    std::size_t in_file = static_cast<std::size_t>(std::min<std::uint64_t>(count, handed - offset));
    writer_.Patch(offset, bytes, in_file);
    if (int error = writer_.error()) return Fail(error);
    bytes += in_file;
    offset += in_file;
    count -= in_file;
  }
  if (count > 0) std::memcpy(writer_.block() + (offset - handed), bytes, count);
}

int SafeOutputFile::FinishWriting() {
  if (error_ == 0 && buffered_ > 0) {
    writer_.Hand(buffered_);
    buffered_ = 0;
  }
  if (int error = writer_.Finish()) Fail(error);
  return error_;
}

// The same on both systems: the blocks on their way first, then the
// system's own way of putting the output in place.
int SafeOutputFile::Commit() {
  int error = FinishWriting();
  if (error == 0) error = to_device_ ? CommitDevice() : CommitRegular();
  if (error != 0) Fail(error);
  Abandon();
  return error;
}

}  // namespace kv
