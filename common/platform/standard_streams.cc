#include "common/platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace kv {
namespace {

constexpr int kLastStandardStream = 2;

// A new read-only descriptor (the lowest free number), or -1. Without
// /dev/null (a bare chroot) the read end of a pipe does as well; its write
// end is dropped, or replaced by a second read end when it took a standard
// number itself.
int OpenFiller() {
  int fd = ::open("/dev/null", O_RDONLY | O_NOCTTY);
  if (fd >= 0) return fd;
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  if (ends[1] <= kLastStandardStream) {
    ::dup2(ends[0], ends[1]);
  } else {
    ::close(ends[1]);
  }
  return ends[0];
}

}  // namespace

void GuardStandardStreams() {
  // Each open takes the lowest free number: the closed standard ones first.
  for (;;) {
    int fd = OpenFiller();
    if (fd < 0) return;  // no descriptor at all: no file can be opened either
    if (fd > kLastStandardStream) {
      ::close(fd);
      return;
    }
  }
}

}  // namespace kv
