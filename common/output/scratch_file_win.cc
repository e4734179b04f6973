// scratch_file.h on Windows: the file is made in the user's temporary
// folder, whose access list already keeps other users out; no signal ends
// a console program there without its destructors but TerminateProcess.
#include <windows.h>

#include <cerrno>

#include "common/output/scratch_file.h"
#include "common/platform/windows_support.h"

namespace kv {

ScratchFile::~ScratchFile() { Remove(); }

std::string ScratchFile::Directory() {
  wchar_t directory[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH) return ".";
  std::wstring wide(directory, length);
  if (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
  return windows::Narrow(wide);
}

int ScratchFile::Create(std::string_view prefix, std::string_view suffix,
                        std::string_view contents) {
  const std::string directory = Directory();
  // A name of the process's own, made fresh for each attempt.
  const DWORD seed = ::GetCurrentProcessId() * 7919u + ::GetTickCount();
  for (DWORD attempt = 0; attempt < 100; ++attempt) {
    const std::string name = directory + "\\" + std::string(prefix) +
                             std::to_string((seed + attempt * 104729u) % 1000000u) +
                             std::string(suffix);
    HANDLE file = ::CreateFileW(windows::FileName(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return windows::LastErrno();
    }
    path_ = name;
    int error = 0;
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0 && error == 0) {
      DWORD written = 0;
      const DWORD chunk = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
      if (!::WriteFile(file, data, chunk, &written, nullptr)) {
        error = windows::LastErrno();
      } else {
        data += written;
        left -= written;
      }
    }
    if (!::CloseHandle(file) && error == 0) error = windows::LastErrno();
    if (error != 0) Remove();
    return error;
  }
  return EEXIST;
}

void ScratchFile::Keep() { path_.clear(); }

void ScratchFile::Remove() {
  if (path_.empty()) return;
  ::DeleteFileW(windows::FileName(path_).c_str());
  path_.clear();
}

}  // namespace kv
