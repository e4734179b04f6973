// Runs a program the way the shell would and measures it: wall-clock time
// and the peak resident memory the kernel reports for the child.
#ifndef KV_BENCH_RUNNER_H_
#define KV_BENCH_RUNNER_H_

#include <string>
#include <vector>

namespace kv::bench {

struct Measurement {
  double seconds = 0;  // from the start of the process to its end
  long peak_kib = 0;   // ru_maxrss of the child, in KiB
  int status = -1;     // exit status, or -1 when it did not exit normally
};

// Runs `argv` (argv[0] searched in PATH) in `cwd` with its standard input,
// output and error on /dev/null, and waits for it. With `output` given,
// standard output goes to that file instead (created or truncated).
Measurement RunMeasured(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::string& output = {});

// Two commands one after the other, as `a && b`: the times add up, the peak
// memory is the larger one; the second runs only when the first succeeded.
Measurement RunBoth(const std::vector<std::string>& first, const std::vector<std::string>& second,
                    const std::string& cwd);

}  // namespace kv::bench

#endif  // KV_BENCH_RUNNER_H_
