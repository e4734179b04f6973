#include <io.h>

#include <cerrno>

#include "common/io/input_file.h"
#include "common/platform/windows_support.h"

namespace kv {
namespace {

// The identity of a file: its volume and its index on the volume. Names that
// differ in case, an 8.3 short name, ".\" and hard links all lead to it.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
};

bool IdentityOf(const std::string& name, FileIdentity& identity) {
  // No access asked for: the file may be open elsewhere in any mode.
  const HANDLE handle = ::CreateFileW(windows::FileName(name).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  if (!known) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) ::_close(fd_);
}

int InputFile::Open(const std::string& path) {
  const std::wstring name = windows::FileName(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EISDIR;
  }
  // Others may go on reading, writing or renaming the file meanwhile, as
  // on POSIX.
  const HANDLE handle = ::CreateFileW(
      name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return windows::LastErrno();
  LARGE_INTEGER size{};
  const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  if (disk && !::GetFileSizeEx(handle, &size)) {
    const int error = windows::LastErrno();
    ::CloseHandle(handle);
    return error;
  }
  const int fd = windows::AdoptHandle(handle);
  if (fd < 0) return EMFILE;
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  sized_ = disk;
  return 0;
}

std::ptrdiff_t InputFile::Read(std::uint8_t* buffer, std::size_t capacity) {
  const DWORD wanted = static_cast<DWORD>(capacity < (1u << 30) ? capacity : (1u << 30));
  DWORD got = 0;
  if (::ReadFile(windows::HandleOf(fd_), buffer, wanted, &got, nullptr)) return got;
  const DWORD error = ::GetLastError();
  // The end of a pipe, or of a file read at its end.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  error_ = windows::ErrnoOf(error);
  return -1;
}

bool NameSameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  FileIdentity first, second;
  return IdentityOf(a, first) && IdentityOf(b, second) && first.volume == second.volume &&
         first.index_high == second.index_high && first.index_low == second.index_low;
}

}  // namespace kv
