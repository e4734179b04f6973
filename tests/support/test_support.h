// Helpers shared by the tests: hex fixtures, scratch directories, files, and
// running the programs as a user would.
#ifndef KV_TESTS_SUPPORT_TEST_SUPPORT_H_
#define KV_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

// Bytes from annotated hex text: pairs of hex digits, with text between
// single quotes taken byte for byte; spaces, commas and line breaks are
// ignored. Hex("04 'Work' 00") is "\x04Work\0".
std::string Hex(std::string_view text);
// The bytes as space-separated upper-case hex, for readable failures.
std::string ToHex(std::string_view bytes);

// A scratch directory, removed with everything in it at destruction. Its
// mode is 0777 so that a test that drops to an unprivileged user can use it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

// Names of the entries of a directory, sorted.
std::vector<std::string> ListDirectory(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes, mode_t mode = 0644);
bool Exists(const std::string& path);
mode_t ModeOf(const std::string& path);

// The programs under test. The black-box tests run the programs built beside
// them, or, when the environment names them, others: KV_BOOKVERT,
// KV_MAPFORGE and KV_TABFLIP give their paths, KV_RUNNER a command that runs
// them (words split at spaces, e.g. "wine"), and KV_TARGET=windows says they
// are Windows programs. The same case tables then test the Windows builds
// under Wine.
std::string ProgramPath(const char* variable, const std::string& built);
// Whether the programs under test are Windows programs.
bool TargetIsWindows();
// The names of the null device and of standard output as a file, as the
// programs under test know them (/dev/null and /dev/stdout, or NUL and CON).
std::string NullDevice();
std::string StdoutDevice();
// The DOS error number for a name whose path leads nowhere (a directory that
// does not exist, an empty name): 2 (file not found, as POSIX says ENOENT)
// on POSIX, 3 (path not found) on Windows.
int MissingDirectoryError();
// The command line that runs `program`: for a program under test the
// runner's words, then `program`; for any other `program` alone.
std::vector<std::string> ProgramCommand(const std::string& program);

// Skips the rest of a test that has no meaning on Windows (POSIX permission
// bits, users, signals, symbolic links, resource limits) when the programs
// under test are Windows programs.
#define KV_SKIP_ON_WINDOWS(what)                                                            \
  do {                                                                                      \
    if (::kv::test::TargetIsWindows()) GTEST_SKIP() << "no meaning on Windows: " << (what); \
  } while (false)

// Whether the programs under test are built with the sanitizers, which
// report an exhausted stack themselves and need descriptors of their own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// The unprivileged user and group the tests drop to when run as root.
inline constexpr uid_t kNobody = 65534;

// A user id of the test process's own: no account has it and no process
// runs as it (as root, a run can drop to it and be the only process of its
// user). Derived from the process id, so that tests run side by side get
// different ones.
uid_t FreshUserId();

struct RunOptions {
  std::string cwd;                          // default: the current directory
  std::map<std::string, std::string> env;   // set in addition to the inherited environment
  std::vector<std::string> unset_env;       // removed from the environment
  bool as_nobody = false;                   // drop to uid/gid 65534 when running as root
  bool as_fresh_user = false;               // drop to FreshUserId() when running as root
  std::optional<long> file_size_limit;      // RLIMIT_FSIZE in bytes
  std::optional<long> stack_limit;          // RLIMIT_STACK in bytes
  std::optional<long> address_space_limit;  // RLIMIT_AS in bytes
  // RLIMIT_NOFILE; descriptors the test runner leaves open are then closed,
  // so that the program starts with only its standard streams.
  std::optional<long> open_file_limit;
  // RLIMIT_NPROC, set after the drop: while the user has that many
  // processes and threads, none can be started. Every process of the user
  // counts, and root has no such limit: use it with as_fresh_user.
  std::optional<long> process_limit;
  bool ignore_sigxfsz = false;            // start with SIGXFSZ ignored
  std::vector<int> ignored_signals;       // more signals ignored at start
  std::optional<std::string> stdin_path;  // default: /dev/null
  std::optional<mode_t> umask_value;      // default: inherited
  bool stderr_to_pty = false;             // standard error is a pseudo-terminal
  bool stdout_to_pty = false;             // standard output is one (not both)
  // Standard output and error are one pseudo-terminal, as in a terminal
  // window: RunResult::out gets all it showed, `err` nothing.
  bool one_terminal = false;
  // With one_terminal: standard input is that pseudo-terminal too, what
  // Process::Type() writes (a session of its own, as in a terminal window).
  bool terminal_input = false;
  // The width of the pseudo-terminal at the start (unset: 0, which the
  // programs take as unknown); Process::ResizeTerminal() changes it.
  std::optional<int> terminal_columns;
  // Standard output is a non-blocking pipe, read only this long after the
  // start (so that it fills); 0: a blocking pipe read at once.
  int late_nonblocking_stdout_ms = 0;
};

// The options of a run that may start no thread (POSIX only): as a user of
// its own, which no other process shares, who may start no process or thread.
RunOptions WithoutThreads();

struct RunResult {
  std::string out;  // standard output (or what the pseudo-terminal showed)
  std::string err;  // standard error (or what the pseudo-terminal showed)
  int status = -1;  // exit status, or -1 when a signal ended the process
  int signal = 0;   // the signal that ended the process, or 0
  // The most memory the process had resident at once (of it and of the
  // processes it waited for: a runner's own when there is one), in KiB.
  long peak_kib = 0;
};

// The signals of `posix` that a test can interrupt a run with: on Windows
// only SIGINT, which Wine hands to the program as Ctrl-C.
std::vector<int> InterruptingSignals(std::vector<int> posix);
// Whether `run` ended as a run interrupted by `signal_number` ends: killed
// by it on POSIX; on Windows ended by Ctrl-C with STATUS_CONTROL_C_EXIT, of
// which Wine passes on the low byte.
bool EndedByInterrupt(const RunResult& run, int signal_number);

// A program started in the background; Wait() collects what it printed.
class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& args,
          const RunOptions& options = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal_number);
  // Sends `signal_number` to the process's whole group, as a terminal's
  // keys do (the run must have a terminal, and with it a session of its own).
  void SignalGroup(int signal_number);
  // Types `text` on the terminal of a run with terminal_input.
  void Type(std::string_view text);
  // Gives the pseudo-terminal (RunOptions::stderr_to_pty, stdout_to_pty or
  // one_terminal) `columns` columns and 24 rows, as a user resizing the
  // window does; the program gets SIGWINCH.
  void ResizeTerminal(int columns);
  // Reads standard output (or the terminal) until what it has shown holds
  // `text`, or `timeout_ms` have passed. Returns whether it does; Wait()
  // gives these bytes too.
  bool ReadOutUntil(std::string_view text, int timeout_ms);
  RunResult Wait();

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;  // -1 with RunOptions::one_terminal
  int pty_fd_ = -1;  // the pseudo-terminal's master side, if any (one of the two)
  std::string out_;  // read by ReadOutUntil()
  bool waited_ = false;
};

// What a terminal shows after `bytes`: a carriage return takes the cursor
// to the start of its line, where the bytes after it overwrite those there;
// each line as it stands at the end, spaces at its end dropped, each ended
// with LF. A line drawn and erased in place leaves nothing.
std::string ScreenAfter(std::string_view bytes);

// Runs `program` with `args` to its end.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

}  // namespace kv::test

#endif  // KV_TESTS_SUPPORT_TEST_SUPPORT_H_
