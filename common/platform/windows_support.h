// Helpers shared by the Windows sources of common/ (the *_win.cc files).
#ifndef KV_COMMON_PLATFORM_WINDOWS_SUPPORT_H_
#define KV_COMMON_PLATFORM_WINDOWS_SUPPORT_H_

#include <windows.h>

#include <string>

namespace kv::windows {

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide, UINT code_page = CP_UTF8);

// A file name for the wide file functions: `utf8` as UTF-16, and a long one
// (from MAX_PATH characters on) made absolute in the \\?\ form, which has
// no such limit.
std::wstring FileName(const std::string& utf8);

// The errno that stands for a Windows error code in the interfaces of
// common/, chosen so that the DOS error numbers come out as Windows users
// know them (a missing directory 3, a sharing violation 5, a full disk 101).
int ErrnoOf(DWORD windows_error);
// The same for GetLastError().
int LastErrno();

// The Windows handle behind a C runtime descriptor (0, 1, 2 or one made by
// AdoptHandle()).
HANDLE HandleOf(int fd);
// A C runtime descriptor that owns `handle` from now on; -1 on failure (the
// handle is then closed).
int AdoptHandle(HANDLE handle);

}  // namespace kv::windows

#endif  // KV_COMMON_PLATFORM_WINDOWS_SUPPORT_H_
