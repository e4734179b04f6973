// Standard streams on Windows: a program started without a standard handle
// has no C runtime descriptor 0, 1 or 2 either, and the first file opened
// would take that number. Each missing one gets NUL, open for reading only:
// reading gives end of input, and a write fails as to a closed stream.
#include <io.h>

#include <cstdint>

#include "common/standard_streams.h"
#include "common/windows_support.h"

namespace kv {
namespace {

constexpr int kLastStandardStream = 2;

bool IsOpen(int fd) {
  const std::intptr_t handle = ::_get_osfhandle(fd);
  return handle != -1 && handle != -2;  // -2: a standard stream with no handle
}

}  // namespace

void GuardStandardStreams() {
  for (int fd = 0; fd <= kLastStandardStream; ++fd) {
    if (IsOpen(fd)) continue;
    const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nul == INVALID_HANDLE_VALUE) return;
    const int filler = windows::AdoptHandle(nul);
    if (filler < 0) return;
    if (filler != fd) {
      ::_dup2(filler, fd);
      ::_close(filler);
    }
  }
}

}  // namespace kv
