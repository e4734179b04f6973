// Removing the temporary file of an output in progress when a signal ends
// the process.
//
// Every signal whose default action ends the process is caught (SIGHUP,
// SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGUSR1,
// SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
// SIGPROF, SIGPOLL, SIGPWR, SIGSYS and the real-time signals): the handler
// removes the pending file and ends the process by the same signal, with its
// default action. A signal that was ignored at start (or already had a
// handler, as the sanitizers install) is left as it was. SIGKILL and SIGSTOP
// cannot be caught. The handlers run on a stack of their own, so that one
// for SIGSEGV still runs when the program's stack is exhausted.
//
// The pending file is named by a directory descriptor and a name in it, so
// that the handler needs no path that could be too long to hold. A scratch
// file (scratch_file.h) is named by its whole path, and removed too.
#ifndef KV_COMMON_OUTPUT_EXIT_SIGNALS_H_
#define KV_COMMON_OUTPUT_EXIT_SIGNALS_H_

#include <signal.h>

namespace kv {

// Installs the handlers once (one system call per signal); later calls do
// nothing.
void InstallExitSignalHandlers();

// Blocks the caught signals for its lifetime: between creating a file and
// registering it, and between renaming it and forgetting it. The faults
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS) are not blocked: a
// fault that is blocked ends the process at once, without the handler, so a
// stack exhausted there would leave the file behind.
class ExitSignalsBlocked {
 public:
  ExitSignalsBlocked();
  ~ExitSignalsBlocked();
  ExitSignalsBlocked(const ExitSignalsBlocked&) = delete;
  ExitSignalsBlocked& operator=(const ExitSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// The file the handler removes: `name` in the directory open as `dir_fd`.
// Call with the signals blocked. Returns false when the name is too long to
// keep (it never is for the names SafeOutputFile makes).
bool SetPendingFile(int dir_fd, const char* name);
// Forgets the pending file. Call with the signals blocked.
void ClearPendingFile();
// From now on a write past the file size limit (RLIMIT_FSIZE) fails with
// EFBIG instead of ending the process by SIGXFSZ; SIGXFSZ sent by another
// process still ends it. For an output that is a stream, whose scratch file
// the limit applies to too: the run then reports its own failure.
void ReturnFromFileSizeSignal();

// Takes the faults named above out of `set`: for a thread that blocks the
// other signals, so that a fault in it still finds the handler.
void RemoveFaultSignals(sigset_t& set);

// Removes the pending file, if any, and forgets it. Async-signal-safe.
void RemovePendingFile();

// The scratch file the handler removes as well: `path`, whole. Call with the
// signals blocked. Returns false when the path is too long to keep.
bool SetScratchFile(const char* path);
// Forgets the scratch file. Call with the signals blocked.
void ClearScratchFile();

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_EXIT_SIGNALS_H_
