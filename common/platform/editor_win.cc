// editor.h on Windows: the editor runs as a new process of its own command
// line, and is waited for.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "common/platform/editor.h"
#include "common/platform/windows_support.h"

namespace kv {
namespace {

// A variable of the environment as UTF-8, or "" when unset.
std::string Variable(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value != nullptr ? windows::Narrow(value) : std::string();
}

}  // namespace

std::string EditorCommand() {
  for (const wchar_t* variable : {L"VISUAL", L"EDITOR"}) {
    std::string value = Variable(variable);
    if (!value.empty()) return value;
  }
  return "notepad.exe";
}

std::string EditorCharset() { return "UTF-8"; }

EditorRun RunEditor(const std::string& command, const std::string& file) {
  std::wstring line = windows::Widen(command + " \"" + file + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return {EditorRun::Kind::kNotStarted, windows::LastErrno()};
  }
  // Ctrl-C is the editor's while it runs (set after the start: a child
  // would inherit the setting).
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {EditorRun::Kind::kExited, static_cast<int>(status)};
}

std::optional<std::string> ReadAnswer() {
  char buffer[256];
  if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) return std::nullopt;
  std::string line(buffer);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace kv
