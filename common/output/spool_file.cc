#include "common/output/spool_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/output/exit_signals.h"

namespace kv {
namespace {

constexpr int kPlaceCount = 4;  // $TMPDIR, /tmp, /var/tmp, memory

// The directory of place `place`, or "" for a place not to use.
std::string PlaceDirectory(int place) {
  switch (place) {
    case 0: {
      const char* dir = std::getenv("TMPDIR");
      return dir != nullptr ? dir : "";
    }
    case 1:
      return "/tmp";
    case 2:
      return "/var/tmp";
    default:
      return "";
  }
}

int OpenInDirectory(const std::string& dir) {
#ifdef O_TMPFILE
  int nameless = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (nameless >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    return nameless;
  }
#endif
  // No nameless files here: the name goes at once, with no signal between.
  std::string name = dir + "/kv-spool.XXXXXX";
  ExitSignalsBlocked blocked;
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

int OpenInMemory() {
#ifdef MFD_CLOEXEC
  return ::memfd_create("kv-spool", MFD_CLOEXEC);
#else
  errno = ENOSPC;
  return -1;
#endif
}

}  // namespace

int OpenSpoolFile(int& place) {
  int error = ENOSPC;
  for (; place < kPlaceCount; ++place) {
    int fd = -1;
    if (place == kPlaceCount - 1) {
      fd = OpenInMemory();
    } else {
      std::string dir = PlaceDirectory(place);
      if (dir.empty()) continue;
      fd = OpenInDirectory(dir);
    }
    if (fd >= 0) return fd;
    error = errno;
  }
  errno = error;
  return -1;
}

}  // namespace kv
