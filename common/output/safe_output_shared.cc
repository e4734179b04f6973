// What the safe output file does the same way on every system: gathering
// small writes, patches of bytes already written, and the commit's order.
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/output/safe_output.h"
#include "common/output/write_all.h"

namespace kv {

// A write that does not fit what is gathered sends that first; one of
// kFlushAt bytes or more then goes to the file whole, a smaller one is
// gathered. A disk that fills is therefore found at the same write whatever
// the size of the pieces that came before.
void SafeOutputFile::Write(const void* data, std::size_t count) {
  if (count == 0) return;  // an empty text may come with no buffer at all
  if (error_ != 0 || fd_ < 0) return Fail(EBADF);
  if (buffered_ + count > kFlushAt && WriteGathered() != 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (count >= kFlushAt || !gather_) {
    if (int error = Append(bytes, count)) Fail(error);
    return;
  }
  // Not zeroed: a page is touched only once bytes are put there. Without
  // the memory the output fails like a write (a buffer's destructor may be
  // handing over its last bytes, where an exception would end the program).
  if (!gathered_) gathered_.reset(new (std::nothrow) std::uint8_t[kFlushAt]);
  if (!gathered_) return Fail(ENOMEM);
  std::memcpy(gathered_.get() + buffered_, bytes, count);
  buffered_ += count;
}

int SafeOutputFile::WriteGathered() {
  if (buffered_ == 0 || error_ != 0) return error_;
  if (int error = Append(gathered_.get(), buffered_)) Fail(error);
  buffered_ = 0;
  return error_;
}

void SafeOutputFile::PatchAt(std::uint64_t offset, const void* data, std::size_t count) {
  if (error_ != 0 || fd_ < 0) return;  // the bytes may never have come
  assert(offset <= Position() && count <= Position() - offset);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (offset < appended_) {
    const auto in_file =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, appended_ - offset));
    if (int error = WriteAllAt(fd_, bytes, in_file, offset)) return Fail(error);
    bytes += in_file;
    offset += in_file;
    count -= in_file;
  }
  if (count > 0) std::memcpy(gathered_.get() + (offset - appended_), bytes, count);
}

// The same on both systems: what is gathered first, then the system's own
// way of putting the output in place.
int SafeOutputFile::Commit() {
  int error = WriteGathered();
  if (error == 0) error = to_device_ ? CommitDevice() : CommitRegular();
  if (error != 0) Fail(error);
  Abandon();
  return error;
}

int SafeOutputFile::BackupFailed(const std::string& backup, int error) {
  // Empty when the directory could not even be listed: the target is named.
  if (!backup.empty()) failed_backup_ = dir_prefix_ + backup;
  return error;
}

}  // namespace kv
