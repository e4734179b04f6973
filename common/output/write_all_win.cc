#include <cerrno>

#include "common/output/write_all.h"
#include "common/platform/windows_support.h"

namespace kv {
namespace {

// WriteFile takes a DWORD count: larger buffers go in pieces.
constexpr std::size_t kLargestWrite = 1u << 30;

DWORD PieceOf(std::size_t count) {
  return static_cast<DWORD>(count < kLargestWrite ? count : kLargestWrite);
}

// Writes everything through WriteFile; `at` (may be null) gives the offset.
int WriteLoop(HANDLE handle, const void* data, std::size_t count, std::uint64_t* at) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    OVERLAPPED place{};
    if (at != nullptr) {
      place.Offset = static_cast<DWORD>(*at);
      place.OffsetHigh = static_cast<DWORD>(*at >> 32);
    }
    DWORD done = 0;
    if (!::WriteFile(handle, bytes, PieceOf(count), &done, at != nullptr ? &place : nullptr)) {
      return windows::LastErrno();
    }
    if (done == 0) return ENOSPC;
    bytes += done;
    count -= done;
    if (at != nullptr) *at += done;
  }
  return 0;
}

}  // namespace

int WriteAll(int fd, const void* data, std::size_t count) {
  return WriteLoop(windows::HandleOf(fd), data, count, nullptr);
}

// A write at an offset moves the file pointer on Windows; it is put back.
int WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset) {
  const HANDLE handle = windows::HandleOf(fd);
  LARGE_INTEGER here{};
  if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT)) {
    return windows::LastErrno();
  }
  int error = WriteLoop(handle, data, count, &offset);
  if (!::SetFilePointerEx(handle, here, nullptr, FILE_BEGIN) && error == 0) {
    error = windows::LastErrno();
  }
  return error;
}

}  // namespace kv
