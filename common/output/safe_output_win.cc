// The safe output file with Windows' own primitives: the temporary file in
// the target's directory (given the replaced file's access control list),
// FlushFileBuffers, then MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH. Ctrl-C, Ctrl-Break and
// closing the console window remove the temporary file of the output in
// progress. The header keeps the target's file attributes in mode_.
#include <aclapi.h>
#include <io.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/io/input_file.h"
#include "common/output/safe_output.h"
#include "common/output/write_all.h"
#include "common/platform/platform.h"
#include "common/platform/windows_support.h"

namespace kv {
namespace {

// Spooled output is copied in pieces of this size.
constexpr std::size_t kCopyChunk = SafeOutputFile::kFlushAt;
constexpr int kTempNameTries = 100;

// The temporary file of the output in progress, for the console control
// handler, which runs on a thread of its own: the lock keeps it from
// removing a file that is being renamed into place.
SRWLOCK g_pending_lock = SRWLOCK_INIT;
wchar_t g_pending_path[32768];
bool g_pending = false;

class PendingLocked {
 public:
  PendingLocked() { ::AcquireSRWLockExclusive(&g_pending_lock); }
  ~PendingLocked() { ::ReleaseSRWLockExclusive(&g_pending_lock); }
  PendingLocked(const PendingLocked&) = delete;
  PendingLocked& operator=(const PendingLocked&) = delete;
};

void RemovePendingLocked() {
  if (g_pending) ::DeleteFileW(g_pending_path);
  g_pending = false;
}

// Ctrl-C, Ctrl-Break, closing the window, logging off, shutting down: the
// process ends as Windows' own handler would end it, with the status
// STATUS_CONTROL_C_EXIT, once the temporary file is gone.
BOOL WINAPI RemovePendingOnControl(DWORD) {
  {
    PendingLocked locked;
    RemovePendingLocked();
  }
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

void InstallControlHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ::SetConsoleCtrlHandler(RemovePendingOnControl, TRUE);
}

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

std::size_t BaseNameStart(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return start;
}

// The directory part with its separator ("" for the current directory).
std::string DirPrefix(const std::string& path) { return path.substr(0, BaseNameStart(path)); }

// The last part of a name as Windows reads it for a DOS device name: up to
// its first '.' or ':', without the spaces before them, in upper case
// ("nul:" and "Con .txt" give "NUL" and "CON").
std::string DeviceStem(const std::string& path) {
  // A colon at the end belongs to the device ("CON:"), not to a drive.
  const std::string name =
      !path.empty() && path.back() == ':' ? path.substr(0, path.size() - 1) : path;
  std::string stem = name.substr(BaseNameStart(name));
  stem = stem.substr(0, stem.find_first_of(".:"));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return stem;
}

// NUL, CON and the other DOS device names, in any case, with or without an
// extension or a colon, in any directory.
bool IsDeviceName(const std::string& path) {
  static const char* const kDevices[] = {
      "NUL",  "CON",  "PRN",  "AUX",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  const std::string stem = DeviceStem(path);
  return std::any_of(std::begin(kDevices), std::end(kDevices),
                     [&stem](const char* device) { return stem == device; });
}

bool IsConsoleOutputName(const std::string& path) { return DeviceStem(path) == "CON"; }

}  // namespace

// CON is the console's standard output, which CommitDevice() writes to.
bool NamesStandardOutput(const std::string& target) { return IsConsoleOutputName(target); }

namespace {

// A name no other run will pick: the process id and a counter.
std::string TempName(const std::string& target, int attempt) {
  static unsigned counter = 0;
  const std::string base = target.substr(BaseNameStart(target)).substr(0, 200);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%lx%x%x", ::GetCurrentProcessId(), ++counter,
                static_cast<unsigned>(attempt));
  return DirPrefix(target) + "." + base + suffix;
}

// Gives the file open as `handle` the access control list of the file
// `source`, inherited entries as such. Only where the file system has them;
// a failure leaves the new file with what its directory gives it.
void CopyAccessControl(const std::wstring& source, HANDLE handle) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(source.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION protection = (control & SE_DACL_PROTECTED) != 0
                                              ? PROTECTED_DACL_SECURITY_INFORMATION
                                              : UNPROTECTED_DACL_SECURITY_INFORMATION;
  (void)::SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | protection, nullptr,
                          nullptr, dacl, nullptr);
  ::LocalFree(descriptor);
}

// Whether a hard link failed because the volume has none (FAT, exFAT), or
// the file has as many as it may, so that a copy may do.
bool LinksRefused(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_TOO_MANY_LINKS || error == ERROR_NOT_SAME_DEVICE ||
         error == ERROR_ACCESS_DENIED;
}

// The names of the entries of the directory `prefix` ("" or ending in a
// separator).
int ListDirectory(const std::string& prefix, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(windows::FileName(prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return windows::LastErrno();
  do {
    names.push_back(windows::Narrow(found.cFileName));
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : windows::ErrnoOf(error);
}

int ReadAt(HANDLE handle, std::uint8_t* buffer, std::size_t size, std::uint64_t offset,
           DWORD& got) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (::ReadFile(handle, buffer, static_cast<DWORD>(size), &got, &place)) return 0;
  return windows::LastErrno();
}

}  // namespace

SafeOutputFile::~SafeOutputFile() { Abandon(); }

void SafeOutputFile::AbandonPending() {
  PendingLocked locked;
  RemovePendingLocked();
}

int SafeOutputFile::Open(const std::string& target) {
  assert(fd_ < 0 && target_.empty() && "SafeOutputFile::Open is called once");
  InstallControlHandler();
  target_ = target;
  if (IsDeviceName(target)) return OpenDevice(target);
  const DWORD attributes = ::GetFileAttributesW(windows::FileName(target).c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND) return windows::LastErrno();
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  // The DOS read-only attribute: refused as a file that cannot be opened.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  existed_ = exists;
  mode_ = exists ? attributes : 0;
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    const std::string temp = TempName(target, attempt);
    const std::wstring wide = windows::FileName(temp);
    if (wide.size() >= sizeof g_pending_path / sizeof g_pending_path[0]) return ENAMETOOLONG;
    PendingLocked locked;
    // Shared for deleting, so that the control handler can remove it.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return windows::LastErrno();
    }
    if (exists) CopyAccessControl(windows::FileName(target), handle);
    std::memcpy(g_pending_path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    g_pending = true;
    temp_ = temp;
    fd_ = windows::AdoptHandle(handle);
    if (fd_ < 0) {
      RemovePendingLocked();
      temp_.clear();
      return EMFILE;
    }
    return 0;
  }
  return EEXIST;
}

// A device gets the whole output in one go at Commit(); till then it waits
// in a temporary file that Windows removes when it is closed. The device is
// opened now, so that one that is not there (a printer port, a serial port)
// is refused before anything is converted. CON is standard output, as
// /dev/stdout is on POSIX.
int SafeOutputFile::OpenDevice(const std::string& target) {
  if (!IsConsoleOutputName(target)) {
    const HANDLE device = ::CreateFileW(windows::FileName(target).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) return windows::LastErrno();
    device_fd_ = windows::AdoptHandle(device);
    if (device_fd_ < 0) return EMFILE;
  }
  wchar_t directory[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH) return windows::LastErrno();
  wchar_t spool[MAX_PATH + 1];
  if (::GetTempFileNameW(directory, L"kvs", 0, spool) == 0) return windows::LastErrno();
  const HANDLE handle =
      ::CreateFileW(spool, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = windows::LastErrno();
    ::DeleteFileW(spool);
    return error;
  }
  fd_ = windows::AdoptHandle(handle);
  if (fd_ < 0) return EMFILE;
  to_device_ = true;
  return 0;
}

int SafeOutputFile::Append(const std::uint8_t* data, std::size_t count) {
  if (int error = WriteAll(fd_, data, count)) return error;
  appended_ += count;
  return 0;
}

int SafeOutputFile::CommitRegular() {
  if (!::FlushFileBuffers(windows::HandleOf(fd_))) return windows::LastErrno();
  const int fd = fd_;
  fd_ = -1;
  if (::_close(fd) != 0) return EIO;
  const std::wstring target = windows::FileName(target_);
  const std::wstring temp = windows::FileName(temp_);
  {
    // The control handler neither removes a file on its way into place nor
    // leaves a hidden name behind.
    PendingLocked locked;
    std::string backup;
    std::string holder;
    if (existed_ && backup_.mode != BackupMode::kNone) {
      int error = ChooseBackup(backup);
      if (error == 0) error = HoldReplaced(holder);
      if (error != 0) return BackupFailed(backup, error);
      if (!holder.empty() && backup_notice_) backup_notice_(backup);
    }
    if (!::MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const int error = windows::LastErrno();
      if (!holder.empty()) ::DeleteFileW(windows::FileName(holder).c_str());
      return error;
    }
    g_pending = false;
    temp_.clear();
    if (!holder.empty()) {
      if (int error = PutBackupInPlace(holder, backup)) return BackupFailed(backup, error);
    }
  }
  // The replaced file's attributes (hidden, system, ...) come back; the new
  // contents mark it for the next backup. A failure does not undo the move.
  if (existed_) (void)::SetFileAttributesW(target.c_str(), mode_ | FILE_ATTRIBUTE_ARCHIVE);
  return 0;
}

// The backup's name beside the target. One that is a directory is refused
// now, before the target is replaced.
int SafeOutputFile::ChooseBackup(std::string& backup) {
  const std::string prefix = DirPrefix(target_);
  std::vector<std::string> names;
  if (backup_.mode != BackupMode::kSimple) {
    if (int error = ListDirectory(prefix, names)) return error;
  }
  backup = prefix + ChooseBackupName(target_.substr(BaseNameStart(target_)), backup_, names);
  if (!input_.empty() && NameSameFile(input_, backup)) return kErrorBackupIsInput;
  const DWORD attributes = ::GetFileAttributesW(windows::FileName(backup).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EISDIR;
  }
  return 0;
}

// The file about to be replaced under a second, hidden name: a hard link,
// or where the volume has none, a copy. `holder` stays empty when the
// target has gone meanwhile.
int SafeOutputFile::HoldReplaced(std::string& holder) {
  const std::wstring target = windows::FileName(target_);
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    const std::string name = TempName(target_, attempt);
    const std::wstring wide = windows::FileName(name);
    if (!::CreateHardLinkW(wide.c_str(), target.c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
      if (error == ERROR_FILE_NOT_FOUND) return 0;
      if (!LinksRefused(error)) return windows::ErrnoOf(error);
      if (int copy_error = CopyReplaced(name)) {
        if (copy_error == EEXIST) continue;
        return copy_error;
      }
    }
    holder = name;
    return 0;
  }
  return EEXIST;
}

int SafeOutputFile::CopyReplaced(const std::string& name) {
  if (::CopyFileW(windows::FileName(target_).c_str(), windows::FileName(name).c_str(), TRUE)) {
    return 0;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return EEXIST;
  ::DeleteFileW(windows::FileName(name).c_str());
  return windows::ErrnoOf(error);
}

// The hidden name over the backup's name; where that fails, back over the
// target, which then holds its old bytes again.
int SafeOutputFile::PutBackupInPlace(const std::string& holder, const std::string& backup) {
  const std::wstring from = windows::FileName(holder);
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!::MoveFileExW(from.c_str(), windows::FileName(backup).c_str(), kReplace)) {
    const int error = windows::LastErrno();
    (void)::MoveFileExW(from.c_str(), windows::FileName(target_).c_str(), kReplace);
    return error;
  }
  return 0;
}

int SafeOutputFile::CommitDevice() {
  const int device = device_fd_ >= 0 ? device_fd_ : STDOUT_FILENO;
  int error = 0;
  const auto chunk = std::make_unique<std::uint8_t[]>(kCopyChunk);
  for (std::uint64_t offset = 0; error == 0 && offset < appended_;) {
    DWORD got = 0;
    error = ReadAt(windows::HandleOf(fd_), chunk.get(), kCopyChunk, offset, got);
    if (error == 0 && got == 0) error = EIO;
    if (error == 0) error = WriteAll(device, chunk.get(), got);
    offset += got;
  }
  if (device_fd_ >= 0 && ::_close(device_fd_) != 0 && error == 0) error = EIO;
  device_fd_ = -1;
  return error;
}

void SafeOutputFile::Abandon() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (device_fd_ >= 0) ::_close(device_fd_);
  device_fd_ = -1;
  if (!temp_.empty()) {
    PendingLocked locked;
    ::DeleteFileW(windows::FileName(temp_).c_str());
    g_pending = false;
    temp_.clear();
  }
}

}  // namespace kv
