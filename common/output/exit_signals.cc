#include "common/output/exit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace kv {
namespace {

// Signals whose default action ends the process; the real-time signals,
// whose numbers are known only at run time, are added by CaughtSignals().
constexpr int kFixedSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV, SIGUSR1,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The pending file, for the handler. Changed only with the signals blocked.
volatile std::sig_atomic_t g_pending = 0;
int g_pending_dir = -1;
char g_pending_name[256];

// The scratch file, for the handler, named by its whole path.
volatile std::sig_atomic_t g_scratch = 0;
char g_scratch_path[4096];

sigset_t g_caught;  // the signals whose handler is ours
sigset_t g_held;    // those of them ExitSignalsBlocked holds back

// Set while the output is a stream: see ReturnFromFileSizeSignal().
volatile std::sig_atomic_t g_file_size_fails_writes = 0;

// Where the handlers run: a stack that is exhausted (deep recursion, a small
// `ulimit -s`) cannot run one. Larger than any handler needs.
constexpr std::size_t kHandlerStackSize = 64 * 1024;
alignas(16) char g_handler_stack[kHandlerStackSize];

extern "C" void RemovePendingAndReraise(int signal_number, siginfo_t* info, void*) {
  // The kernel's own signal for a write past the file size limit names this
  // process as its sender; another's kill names its sender.
  if (signal_number == SIGXFSZ && g_file_size_fails_writes && info != nullptr &&
      info->si_code == SI_USER && info->si_pid == ::getpid()) {
    return;  // the write fails with EFBIG
  }
  RemovePendingFile();
  if (g_scratch) ::unlink(g_scratch_path);
  std::signal(signal_number, SIG_DFL);
  // Still blocked in the handler: delivered with the default action on return
  // (and a fault simply happens again).
  std::raise(signal_number);
}

std::vector<int> CaughtSignals() {
  std::vector<int> signals(std::begin(kFixedSignals), std::end(kFixedSignals));
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) signals.push_back(number);
#endif
  return signals;
}

// Faults the processor raises in the thread that caused them. Holding one
// back does not delay it: the kernel then ends the process at once, without
// the handler, and the pending file stays.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

// Runs the handlers on our stack, unless one is already set up (by a
// sanitizer's runtime), which is kept: one call where it is not. Returns
// whether the handlers run on a stack of their own.
bool SetUpHandlerStack() {
  stack_t ours{};
  ours.ss_sp = g_handler_stack;
  ours.ss_size = sizeof g_handler_stack;
  stack_t old{};
  if (::sigaltstack(&ours, &old) != 0) return false;
  if ((old.ss_flags & SS_DISABLE) == 0) (void)::sigaltstack(&old, nullptr);
  return true;
}

}  // namespace

void InstallExitSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  sigemptyset(&g_caught);
  const std::vector<int> signals = CaughtSignals();
  sigset_t all;
  sigemptyset(&all);
  for (int number : signals) sigaddset(&all, number);
  const bool on_own_stack = SetUpHandlerStack();
  struct sigaction action {};
  action.sa_sigaction = RemovePendingAndReraise;
  action.sa_flags = SA_SIGINFO | (on_own_stack ? SA_ONSTACK : 0);
  action.sa_mask = all;
  // One call a signal: ours goes in, and where the old action was not the
  // default, the old one goes back. Ignored at start, a signal stays ignored
  // (a run with SIGXFSZ ignored sees its writes fail with EFBIG instead); a
  // handler already there is kept. The signals are held back meanwhile, so
  // that none meets our handler where it was to be ignored.
  sigset_t saved;
  ::sigprocmask(SIG_BLOCK, &all, &saved);
  for (int number : signals) {
    struct sigaction old_action;
    if (::sigaction(number, &action, &old_action) != 0) continue;
    if ((old_action.sa_flags & SA_SIGINFO) != 0 || old_action.sa_handler != SIG_DFL) {
      (void)::sigaction(number, &old_action, nullptr);
      continue;
    }
    sigaddset(&g_caught, number);
  }
  // A fault blocked at start (inherited from the parent) would end the
  // process without the handler: it is let through from now on.
  RemoveFaultSignals(saved);
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
  g_held = g_caught;
  RemoveFaultSignals(g_held);
}

void RemoveFaultSignals(sigset_t& set) {
  for (int number : kFaultSignals) sigdelset(&set, number);
}

ExitSignalsBlocked::ExitSignalsBlocked() { ::sigprocmask(SIG_BLOCK, &g_held, &saved_); }

ExitSignalsBlocked::~ExitSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

bool SetPendingFile(int dir_fd, const char* name) {
  std::size_t length = std::strlen(name);
  if (length >= sizeof g_pending_name) return false;
  std::memcpy(g_pending_name, name, length + 1);
  g_pending_dir = dir_fd;
  g_pending = 1;
  return true;
}

void ClearPendingFile() { g_pending = 0; }

bool SetScratchFile(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= sizeof g_scratch_path) return false;
  std::memcpy(g_scratch_path, path, length + 1);
  g_scratch = 1;
  return true;
}

void ClearScratchFile() { g_scratch = 0; }

void ReturnFromFileSizeSignal() { g_file_size_fails_writes = 1; }

void RemovePendingFile() {
  if (g_pending) ::unlinkat(g_pending_dir, g_pending_name, 0);
  g_pending = 0;
}

}  // namespace kv
