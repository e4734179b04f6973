/*
 * Runs a command as a child process and measures it: the wall-clock time from just before fork()
 * until wait4() reaps the child, and the child's peak resident memory from the rusage that wait4()
 * fills. RunBoth chains two such runs as the shell's `a && b` and folds their measurements into
 * one.
 */
#include "bench/runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace kv::bench {

Measurement RunMeasured(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::string& output) {
  // execvp() needs a null-terminated array of char*. The pointers are into `argv`'s strings, which
  // outlive the call.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  Measurement result;
  // Taken before fork(), so the time includes the fork and the exec as well as the run.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  // A failed fork() gives the default Measurement, whose status -1 reads as a failure.
  if (pid < 0) return result;
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_RDWR);
    // The child cannot report in any other way, so exit status 126 marks a failed open or chdir,
    // and 127 a failed exec.
    if (null_fd < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null_fd, fd);
    if (!output.empty()) {
      int out_fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out_fd < 0 || ::dup2(out_fd, 1) < 0) ::_exit(126);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // Only EINTR is retried. Any other error returns status -1 with no time set.
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return result;
  }
  auto end = std::chrono::steady_clock::now();
  result.seconds = std::chrono::duration<double>(end - start).count();
  result.peak_kib = usage.ru_maxrss;
  // A child killed by a signal counts as -1, so that it is never taken for success.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Measurement RunBoth(const std::vector<std::string>& first, const std::vector<std::string>& second,
                    const std::string& cwd) {
  Measurement a = RunMeasured(first, cwd);
  if (a.status != 0) return a;
  Measurement b = RunMeasured(second, cwd);
  return {a.seconds + b.seconds, std::max(a.peak_kib, b.peak_kib), b.status};
}

}  // namespace kv::bench
