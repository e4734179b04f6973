// Standard streams on Windows: a program started without a standard handle
// (or with one that names nothing) would write its console text through a
// handle number that the first file it opens may then take. Each such
// stream gets NUL, open for reading only, as its C runtime descriptor and as
// its standard handle: reading gives end of input, and a write fails as to a
// closed stream.
#include <io.h>

#include "common/platform/standard_streams.h"
#include "common/platform/windows_support.h"

namespace kv {
namespace {

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

bool IsOpen(int fd) {
  const HANDLE handle = windows::HandleOf(fd);
  DWORD flags = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         ::GetHandleInformation(handle, &flags) != 0;
}

}  // namespace

void GuardStandardStreams() {
  for (int fd = 0; fd < 3; ++fd) {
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
    ::SetStdHandle(kStandardHandles[fd], windows::HandleOf(fd));
  }
}

}  // namespace kv
