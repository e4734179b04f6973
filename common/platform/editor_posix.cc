/*
 * Chooses, starts and waits for the user's editor on POSIX, and reads a typed answer from standard
 * input. EditorCommand tries VISUAL and EDITOR, then asks OnPath about each fallback name.
 * RunEditor hands the command to /bin/sh with the file as $1, ignores SIGINT and SIGQUIT in this
 * process only while it waits, and then puts back the actions it found.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/charset/charset.h"
#include "common/platform/editor.h"

extern char** environ;

namespace kv {
namespace {

// Whether `name` is an executable regular file in a directory of PATH.
bool OnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  // With PATH unset, the search goes through "/usr/bin:/bin".
  std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = directories.find(':');
    std::string directory(directories.substr(0, colon));
    // An empty entry ("a::b", or a leading or trailing colon) stands for the current directory, as
    // the shell takes it.
    if (directory.empty()) directory = ".";
    const std::string candidate = directory + "/" + std::string(name);
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    directories.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string EditorCommand() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  for (const char* name : {"editor", "nano", "vi"}) {
    if (OnPath(name)) return name;
  }
  return "";
}

std::string EditorCharset() { return LocaleCharset(); }

EditorRun RunEditor(const std::string& command, const std::string& file) {
  // The name reaches the script only as $1, so spaces or quotes in it never become shell text.
  const std::string script = command + " \"$1\"";
  const char* argv[] = {"sh", "-c", script.c_str(), "sh", file.c_str(), nullptr};
  // The editor starts with the keys' default actions, whatever this
  // process does with them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The default list above takes effect only with this flag; without it the child would inherit
  // the SIG_IGN set below, since ignored signals stay ignored across exec.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore {
  }, old_interrupt{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_interrupt);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t child = -1;
  const int error = ::posix_spawn(&child, "/bin/sh", nullptr, &attributes,
                                  const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  EditorRun run;
  if (error != 0) {
    run = {EditorRun::Kind::kNotStarted, error};
  } else {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) continue;
    if (WIFSIGNALED(status)) {
      run = {EditorRun::Kind::kSignalled, WTERMSIG(status)};
    } else {
      run = {EditorRun::Kind::kExited, WEXITSTATUS(status)};
    }
  }
  ::sigaction(SIGINT, &old_interrupt, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return run;
}

std::optional<std::string> ReadAnswer() {
  std::string line;
  while (true) {
    char c = 0;
    // One byte at a time, so nothing after the line end is taken from standard input.
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // At end of input or on a read error, a line without its '\n' is still returned; only an empty
    // one gives nullopt.
    if (got <= 0) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') break;
    // Every '\r' is dropped, so "yes\r\n" gives "yes".
    if (c != '\r') line.push_back(c);
  }
  return line;
}

}  // namespace kv
