/*
 * Test helpers for byte strings, scratch files, user ids and child processes. The central piece is
 * Process: its constructor wires stdout and stderr to pipes or a pseudo-terminal, forks, and the
 * child applies RunOptions in SetUpChild before exec, while the parent keeps only the read ends.
 * Type and ReadOutUntil talk to a running child, and Wait then drains both outputs, reaps the
 * child and puts in front whatever ReadOutUntil had already taken. A Process that was never waited
 * for is killed and reaped by its destructor, and RunProgram wraps one run with a single retry.
 */
#include "tests/support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kv::test {

// Quoted text is copied literally, spaces, commas, tabs and newlines are skipped, and anything
// else is read by stoi as a pair of hex digits; "41 'BC',0A" gives "ABC\n".
std::string Hex(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\'') {
      std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) throw std::invalid_argument("unclosed quote in hex");
      bytes.append(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == ' ' || c == ',' || c == '\n' || c == '\t') {
      ++i;
    } else {
      // A lone digit at the end has no partner to form a byte.
      if (i + 1 >= text.size()) throw std::invalid_argument("odd hex digit");
      bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return bytes;
}

// Upper-case pairs with one space between them, so "AB" gives "41 42" and an empty input gives "".
std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char signed_byte : bytes) {
    // Going through unsigned char keeps bytes of 0x80 and above from indexing kDigits with a
    // negative value.
    const auto byte = static_cast<unsigned char>(signed_byte);
    if (!text.empty()) text.push_back(' ');
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvtest.XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // mkdtemp creates the directory 0700; widening it lets a child that dropped to another user work
  // inside it.
  path_ = pattern;
  ::chmod(path_.c_str(), 0777);
}

// Every error is ignored, so a half-removable tree never throws from a destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  // Make every directory writable again so that everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Symlinks are skipped so that chmod never reaches a directory outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0777);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::List() const { return ListDirectory(path_); }

// The names are sorted so tests can compare them with a fixed list; "." and ".." never appear, and
// a missing path throws.
std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  // Binary mode returns CR LF and 0x1A bytes exactly as stored.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The inner scope closes the stream, flushing the bytes, before chmod sets the exact mode, which
// the umask would otherwise trim at creation.
void WriteFile(const std::string& path, std::string_view bytes, mode_t mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ::chmod(path.c_str(), mode);
}

// lstat counts a dangling symlink as present.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// stat follows symlinks; the mask keeps the permission bits along with setuid, setgid and sticky,
// and a path that cannot be stat'ed gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// A variable that is set but empty falls back to the built path.
std::string ProgramPath(const char* variable, const std::string& built) {
  const char* path = std::getenv(variable);
  return path != nullptr && *path != '\0' ? path : built;
}

bool TargetIsWindows() {
  const char* target = std::getenv("KV_TARGET");
  return target != nullptr && std::string_view(target) == "windows";
}

// With a fresh user no other process counts against its RLIMIT_NPROC, so a limit of 0 stops the
// child from creating any thread or process.
RunOptions WithoutThreads() {
  RunOptions options;
  options.as_fresh_user = true;
  options.process_limit = 0;
  return options;
}

namespace {

// Whether a process runs as `uid`, by any of its real, effective, saved or
// file system user ids (the "Uid:" line of /proc/PID/status).
bool AnyProcessRunsAs(uid_t uid) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string pid = entry.path().filename().string();
    // Only numeric names under /proc are processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Uid:", 0) != 0) continue;
      std::istringstream ids(line.substr(4));
      // The line holds four ids, so any of real, effective, saved or file-system id counts as a
      // match.
      for (unsigned long id; ids >> id;) {
        if (id == uid) return true;
      }
    }
  }
  return false;
}

// Whether this process may switch to `uid`: its user namespace maps it.
bool UserIdMapped(uid_t uid) {
  std::ifstream map("/proc/self/uid_map");
  if (!map) return true;  // no user namespaces: every id
  // Each line reads "inside outside count"; writing uid - inside < count avoids overflow, so "0 0
  // 4294967295" maps every id.
  for (unsigned long inside, outside, count; map >> inside >> outside >> count;) {
    if (uid >= inside && uid - inside < count) return true;
  }
  return false;
}

// A candidate needs a mapping, no passwd entry and no process running as it.
bool UserIdFree(uid_t uid) {
  return UserIdMapped(uid) && ::getpwuid(uid) == nullptr && !AnyProcessRunsAs(uid);
}

}  // namespace

uid_t FreshUserId() {
  // Far above the ids of accounts, one for each process id (Linux's stay
  // below 2^22), so that test processes side by side never share one.
  constexpr uid_t kBase = 1u << 30;
  constexpr uid_t kPidRange = 1u << 22;
  // With pid 12345 the candidates are 2^30 + 12345, then steps of 2^22 up to 2^31, which makes 256
  // tries.
  const auto pid = static_cast<uid_t>(::getpid()) % kPidRange;
  for (uid_t uid = kBase + pid; uid < 2 * kBase; uid += kPidRange) {
    if (UserIdFree(uid)) return uid;
  }
  // A namespace that maps only low ids: the highest free one below 65534.
  for (uid_t uid = kNobody - 1 - pid % 1000; uid > 1000; --uid) {
    if (UserIdFree(uid)) return uid;
  }
  throw std::runtime_error("no free user id");
}

// A Windows target runs under the runner, so device names follow DOS.
std::string NullDevice() { return TargetIsWindows() ? "NUL" : "/dev/null"; }
std::string StdoutDevice() { return TargetIsWindows() ? "CON" : "/dev/stdout"; }
// The Windows error for a path not found is 3; POSIX ENOENT is 2.
int MissingDirectoryError() { return TargetIsWindows() ? 3 : 2; }

std::vector<int> InterruptingSignals(std::vector<int> posix) {
  if (TargetIsWindows()) return {SIGINT};
  return posix;
}

bool EndedByInterrupt(const RunResult& run, int signal_number) {
  // A Windows exit status keeps only the low byte of 0xC000013A, so a Ctrl-C exit shows up as
  // status 0x3A with no signal.
  constexpr int kControlCExitLowByte = 0x3A;  // of STATUS_CONTROL_C_EXIT
  if (TargetIsWindows()) return run.signal == 0 && run.status == kControlCExitLowByte;
  return run.signal == signal_number;
}

// KV_RUNNER is split on whitespace and the program is appended, so "wine -x" gives {"wine", "-x",
// program}.
std::vector<std::string> ProgramCommand(const std::string& program) {
  std::vector<std::string> words;
  // Only the programs under test need the runner; a shell or a sample
  // generator runs as it is.
  bool under_test = false;
  for (const char* variable : {"KV_BOOKVERT", "KV_MAPFORGE", "KV_TABFLIP"}) {
    // A program counts as under test when its path equals one of these variables exactly.
    under_test = under_test || ProgramPath(variable, "") == program;
  }
  const char* runner = under_test ? std::getenv("KV_RUNNER") : nullptr;
  std::istringstream text(runner != nullptr ? runner : "");
  for (std::string word; text >> word;) words.push_back(word);
  words.push_back(program);
  return words;
}

namespace {

// _exit skips atexit handlers and the stdio buffers copied from the parent at fork; 127 is the
// shell's code for a failed command.
[[noreturn]] void ChildFail(const char* what) {
  std::perror(what);
  _exit(127);
}

// `user`: the user and group to drop to, or 0 to stay.
void SetUpChild(const RunOptions& options, uid_t user, int out_fd, int err_fd) {
  // With terminal input, stdin is the pty slave that also serves as stdout.
  int in_fd = options.terminal_input
                  ? out_fd
                  : ::open(options.stdin_path.value_or("/dev/null").c_str(), O_RDONLY);
  if (in_fd < 0) ChildFail("stdin");
  ::dup2(in_fd, 0);
  ::dup2(out_fd, 1);
  // O_NONBLOCK sits on the shared file description, so it holds for the pipe or pty the child
  // writes to.
  if (options.late_nonblocking_stdout_ms > 0) ::fcntl(1, F_SETFL, O_NONBLOCK);
  ::dup2(err_fd, 2);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ChildFail("chdir");
  for (const auto& name : options.unset_env) ::unsetenv(name.c_str());
  for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
  if (options.umask_value) ::umask(*options.umask_value);
  if (options.file_size_limit) {
    struct rlimit limit = {static_cast<rlim_t>(*options.file_size_limit),
                           static_cast<rlim_t>(*options.file_size_limit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFail("setrlimit");
  }
  if (options.address_space_limit) {
    struct rlimit limit = {static_cast<rlim_t>(*options.address_space_limit),
                           static_cast<rlim_t>(*options.address_space_limit)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ChildFail("setrlimit");
  }
  if (options.stack_limit) {
    struct rlimit limit = {static_cast<rlim_t>(*options.stack_limit),
                           static_cast<rlim_t>(*options.stack_limit)};
    if (::setrlimit(RLIMIT_STACK, &limit) != 0) ChildFail("setrlimit");
  }
  if (options.open_file_limit) {
    // Inherited descriptors without close-on-exec are closed first, so the limit counts only what
    // the program itself opens.
    for (int fd = 3; fd < 1024; ++fd) {
      const int flags = ::fcntl(fd, F_GETFD);
      if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::close(fd);
    }
    struct rlimit limit = {static_cast<rlim_t>(*options.open_file_limit),
                           static_cast<rlim_t>(*options.open_file_limit)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ChildFail("setrlimit");
  }
  ::signal(SIGXFSZ, options.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  // Dispositions set to ignore survive exec, so these reach the program as ignored.
  for (int number : options.ignored_signals) ::signal(number, SIG_IGN);
  // A signal that dumps core (SIGQUIT, SIGABRT) leaves no core file behind.
  struct rlimit no_core = {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  // An empty mask undoes any signals the test process had blocked, since exec keeps the mask.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (user != 0) {
    // Groups and gid are dropped before setuid, because after setuid the process can no longer
    // change them; the gid reuses the uid number.
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) {
      ChildFail("drop privileges");
    }
  }
  // Set after the drop: setuid() to a user already over the limit marks the
  // process, and its exec then fails (EAGAIN).
  if (options.process_limit) {
    struct rlimit limit = {static_cast<rlim_t>(*options.process_limit),
                           static_cast<rlim_t>(*options.process_limit)};
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ChildFail("setrlimit");
    // The leak check of a sanitizer build needs a task of its own at exit.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
  }
}

// The user a run drops to (see RunOptions), or 0.
uid_t UserToRunAs(const RunOptions& options) {
  // Only root can switch users, so any other caller runs the program as itself.
  if (::geteuid() != 0) return 0;
  if (options.as_fresh_user) return FreshUserId();
  return options.as_nobody ? kNobody : 0;
}

// A copy of `program` that the unprivileged user can run even when the build
// tree lies in a directory only root may enter (a private clone, say).
class NobodyCopies {
 public:
  // The copies live until static destruction, so every run in one test process shares them.
  ~NobodyCopies() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  std::string For(const std::string& program) {
    if (dir_.empty()) {
      std::string pattern = "/tmp/kvbin.XXXXXX";
      if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
      dir_ = pattern;
      ::chmod(dir_.c_str(), 0755);
    }
    // Copies are keyed by file name alone, so a second program with the same name gets the first
    // copy.
    std::string copy = dir_ + "/" + std::filesystem::path(program).filename().string();
    if (!Exists(copy)) {
      std::filesystem::copy_file(program, copy);
      ::chmod(copy.c_str(), 0755);
    }
    return copy;
  }

 private:
  std::string dir_;
};

int OpenPty(int& slave) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // O_NOCTTY keeps the test process from taking the slave as its controlling terminal.
  slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) throw std::runtime_error("cannot open pseudo-terminal");
  struct termios mode;
  ::tcgetattr(slave, &mode);
  ::cfmakeraw(&mode);  // show the bytes exactly as the program wrote them
  ::tcsetattr(slave, TCSANOW, &mode);
  return master;
}

// Reads both descriptors until each reports its end (EIO for a pty); one of
// -1 is none.
void Drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  // poll ignores entries whose fd is negative, so -1 stands for no stream.
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = (out_fd >= 0 ? 1 : 0) + (err_fd >= 0 ? 1 : 0);
  char buffer[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options) {
  int out_pipe[2];
  int err_pipe[2];
  int pty_slave = -1;
  // One terminal carries both stdout and stderr through a single slave, and only the master is
  // read; err_pipe[0] is -1 so Drain skips it.
  if (options.one_terminal) {
    out_pipe[0] = OpenPty(pty_slave);
    out_pipe[1] = pty_slave;
    err_pipe[0] = -1;
    err_pipe[1] = pty_slave;
  } else if (options.stdout_to_pty) {
    out_pipe[0] = OpenPty(pty_slave);
    out_pipe[1] = pty_slave;
  } else if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  if (options.one_terminal) {
    // Set up above.
  } else if (options.stderr_to_pty) {
    err_pipe[0] = OpenPty(pty_slave);
    err_pipe[1] = pty_slave;
  } else if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  if (options.one_terminal || options.stdout_to_pty) {
    // pty_fd_ is the master that ResizeTerminal uses; with terminal input, Type writes through it
    // as keyboard input.
    pty_fd_ = out_pipe[0];
  } else if (options.stderr_to_pty) {
    pty_fd_ = err_pipe[0];
  }
  if (options.terminal_columns) ResizeTerminal(*options.terminal_columns);
  // Static, so the copy directory is made once per test process.
  static NobodyCopies nobody_copies;
  const uid_t user = UserToRunAs(options);
  const std::string path = user != 0 ? nobody_copies.For(program) : program;
  // A runner takes the program's place and gets it as its first argument.
  std::vector<std::string> words = ProgramCommand(path);
  const std::string executable = words.front();
  // Without a runner, exec uses the copy while argv[0] still shows the path the test gave.
  if (words.size() == 1) words.front() = program;  // argv[0] as given
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // setsid makes the child a session and process group leader, which SignalGroup's kill(-pid)
    // relies on.
    if (options.stderr_to_pty || options.stdout_to_pty || options.one_terminal) ::setsid();
    SetUpChild(options, user, out_pipe[1], err_pipe[1]);
    ::execvp(executable.c_str(), argv.data());
    ChildFail("exec");
  }
  ::close(out_pipe[1]);
  // Closing the parent's write ends lets Drain see the end once the child's copies close; in
  // one-terminal mode the stderr end is the slave just closed.
  if (!options.one_terminal) ::close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  // The sleep gives the child time to run before the caller continues.
  if (options.late_nonblocking_stdout_ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(options.late_nonblocking_stdout_ms));
  }
}

Process::~Process() {
  // Killing and reaping keeps a test that fails early from leaving a running child or a zombie.
  if (!waited_) {
    Signal(SIGKILL);
    Wait();
  }
}

void Process::Signal(int signal_number) { ::kill(pid_, signal_number); }

void Process::SignalGroup(int signal_number) { ::kill(-pid_, signal_number); }

void Process::Type(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(out_fd_, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 makes no progress, so it fails instead of looping forever.
    if (put <= 0) throw std::runtime_error("cannot type on the pseudo-terminal");
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

void Process::ResizeTerminal(int columns) {
  if (pty_fd_ < 0) throw std::runtime_error("no pseudo-terminal to resize");
  struct winsize size = {};
  // Rows stay fixed at 24; only the width varies.
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(pty_fd_, TIOCSWINSZ, &size) != 0) throw std::runtime_error("TIOCSWINSZ");
}

// Bytes read here stay in out_ and are not read again; Wait puts them in front of the rest, so the
// run's output comes back whole. The result is false on timeout or when output ends first.
bool Process::ReadOutUntil(std::string_view text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[4096];
  while (out_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd readable = {out_fd_, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = ::read(out_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out_.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

RunResult Process::Wait() {
  RunResult result;
  // Draining before wait4 keeps a child blocked on a full pipe from never exiting.
  Drain(out_fd_, err_fd_, result.out, result.err);
  result.out.insert(0, out_);
  ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
  int status = 0;
  struct rusage usage = {};
  while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  waited_ = true;
  result.peak_kib = usage.ru_maxrss;  // in KiB on Linux
  // status and signal keep their defaults unless the matching case applies.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// The text as a terminal would leave it: CR goes back to column 0 and overwrites, so "abc\rX\n"
// gives "Xbc\n"; trailing spaces are trimmed from each line.
std::string ScreenAfter(std::string_view bytes) {
  std::string screen;
  std::string line;
  std::size_t column = 0;
  const auto end_line = [&] {
    line.erase(line.find_last_not_of(' ') + 1);
    screen += line + "\n";
    line.clear();
    column = 0;
  };
  for (char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      end_line();
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  // A final line without LF is kept only if it holds something other than spaces.
  if (line.find_first_not_of(' ') != std::string::npos) end_line();
  return screen;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  RunResult result = Process(program, args, options).Wait();
  // Wine on a loaded machine now and then ends a program with status 1
  // before it has run: nothing printed, nothing touched. None of the
  // programs ends that way (status 1 always comes with a message), so such
  // a run is tried once more.
  const bool under_runner = std::getenv("KV_RUNNER") != nullptr;
  // Only a silent status 1 under a runner is retried, and only once.
  if (under_runner && result.status == 1 && result.out.empty() && result.err.empty()) {
    result = Process(program, args, options).Wait();
  }
  return result;
}

}  // namespace kv::test
