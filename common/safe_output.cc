#include "common/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/write_all.h"

namespace kv {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// A large output starts going to disk every this many bytes while the
// conversion runs, so that the fsync of Commit() has less left to wait for.
constexpr std::uint64_t kWritebackStep = 4 * 1024 * 1024;
constexpr int kMaxLinkHops = 40;
constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// The temporary file of the output in progress, for the signal handler.
// Written only while the caught signals are blocked.
char g_pending_path[4096];
volatile std::sig_atomic_t g_pending = 0;

extern "C" void RemovePendingAndReraise(int signal_number) {
  if (g_pending) ::unlink(g_pending_path);
  g_pending = 0;
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);  // delivered with the default action on return
}

// Signals that were ignored when the program started stay ignored: a run
// with SIGXFSZ ignored then sees its writes fail with EFBIG instead.
void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : kCaughtSignals) {
    struct sigaction old_action;
    if (::sigaction(signal_number, nullptr, &old_action) != 0) continue;
    if (old_action.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemovePendingAndReraise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

class CaughtSignalsBlocked {
 public:
  CaughtSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kCaughtSignals) sigaddset(&set, signal_number);
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~CaughtSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

std::string DirName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links until `path` names no link. The file at the end
// need not exist (a dangling link names the file to create).
int ResolveLinks(std::string& path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    std::string link(static_cast<std::size_t>(info.st_size) + 256, '\0');
    ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    link.resize(static_cast<std::size_t>(length));
    if (link.front() != '/') link.insert(0, DirName(path) + '/');
    path = std::move(link);
  }
  return ELOOP;
}

mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

SafeOutputFile::SafeOutputFile() : buffer_(new std::uint8_t[kBufferSize]) {}

SafeOutputFile::~SafeOutputFile() { Abandon(); }

void SafeOutputFile::AbandonPending() {
  if (g_pending) ::unlink(g_pending_path);
  g_pending = 0;
}

int SafeOutputFile::Open(const std::string& target) {
  assert(fd_ < 0 && target_.empty() && "SafeOutputFile::Open is called once");
  InstallSignalHandlers();
  struct stat info;
  bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  // A device is opened by the name given: /dev/stdout leads through links
  // that name no file.
  target_ = target;
  if (exists && !S_ISREG(info.st_mode)) return OpenDevice(target);
  if (int error = ResolveLinks(target_)) return error;
  return OpenRegular(target_, exists, info);
}

int SafeOutputFile::OpenRegular(const std::string& path, bool exists, const struct stat& info) {
  if (exists) {
    if ((info.st_mode & 0222) == 0) return EACCES;
    if (::access(path.c_str(), W_OK) != 0) return errno;
    mode_ = info.st_mode & 07777;
    owner_ = info.st_uid;
    group_ = info.st_gid;
  } else {
    mode_ = 0666 & ~CurrentUmask();
  }
  existed_ = exists;
  // A long name is cut in the temporary name so that it stays a valid name.
  std::string temp = DirName(path) + "/." + BaseName(path).substr(0, 200) + ".XXXXXX";
  if (temp.size() >= sizeof g_pending_path) return ENAMETOOLONG;
  CaughtSignalsBlocked blocked;
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  std::memcpy(g_pending_path, temp.c_str(), temp.size() + 1);
  g_pending = 1;
  fd_ = fd;
  temp_ = temp;
  return 0;
}

int SafeOutputFile::OpenDevice(const std::string& path) {
  if (::access(path.c_str(), W_OK) != 0) return errno;
  const char* dir = std::getenv("TMPDIR");
  std::string spool = std::string(dir && *dir ? dir : "/tmp") + "/kv-spool.XXXXXX";
  int fd = ::mkostemp(spool.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  ::unlink(spool.c_str());  // nameless from the start: nothing to clean up
  fd_ = fd;
  to_device_ = true;
  return 0;
}

void SafeOutputFile::Write(const void* data, std::size_t count) {
  if (count == 0) return;  // an empty text may come with no buffer at all
  if (error_ != 0 || fd_ < 0) return Fail(EBADF);
  if (buffered_ + count > kBufferSize && FlushBuffer() != 0) return;
  if (count >= kBufferSize) {
    if (int error = WriteAll(fd_, data, count)) return Fail(error);
    flushed_ += count;
    StartWriteback();
    return;
  }
  std::memcpy(buffer_.get() + buffered_, data, count);
  buffered_ += count;
}

void SafeOutputFile::PatchAt(std::uint64_t offset, const void* data, std::size_t count) {
  if (error_ != 0 || fd_ < 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (offset < flushed_) {
    std::size_t on_disk =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, flushed_ - offset));
    if (int error = WriteAllAt(fd_, bytes, on_disk, offset)) return Fail(error);
    bytes += on_disk;
    offset += on_disk;
    count -= on_disk;
  }
  if (count > 0) std::memcpy(buffer_.get() + (offset - flushed_), bytes, count);
}

int SafeOutputFile::FlushBuffer() {
  if (error_ == 0 && buffered_ > 0) {
    if (int error = WriteAll(fd_, buffer_.get(), buffered_)) {
      Fail(error);
    } else {
      flushed_ += buffered_;
      StartWriteback();
    }
  }
  buffered_ = 0;
  return error_;
}

void SafeOutputFile::StartWriteback() {
#ifdef __linux__
  // Only a hint to the kernel: whatever goes wrong shows in the fsync.
  if (to_device_ || flushed_ - written_back_ < kWritebackStep) return;
  (void)::sync_file_range(fd_, static_cast<off_t>(written_back_),
                          static_cast<off_t>(flushed_ - written_back_), SYNC_FILE_RANGE_WRITE);
  written_back_ = flushed_;
#endif
}

int SafeOutputFile::Commit() {
  int error = error_ != 0 ? error_ : FlushBuffer();
  if (error == 0) error = to_device_ ? CommitDevice() : CommitRegular();
  if (error != 0) Fail(error);
  Abandon();
  return error;
}

int SafeOutputFile::CommitRegular() {
  if (existed_ && (owner_ != ::geteuid() || group_ != ::getegid())) {
    // Only an owner we may give it: where we may not, the file stays ours.
    if (::fchown(fd_, owner_, group_) != 0) {
    }
  }
  if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) return errno;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return errno;
  {
    CaughtSignalsBlocked blocked;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
    g_pending = 0;
    temp_.clear();
  }
  // The rename is done; a directory that cannot be synced does not undo it.
  int dir = ::open(DirName(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return 0;
}

int SafeOutputFile::CommitDevice() {
  int device = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (device < 0) return errno;
  int error = 0;
  for (std::uint64_t offset = 0; error == 0 && offset < flushed_;) {
    ssize_t got = ::pread(fd_, buffer_.get(), kBufferSize, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : EIO;
      break;
    }
    error = WriteAll(device, buffer_.get(), static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  if (::close(device) != 0 && error == 0) error = errno;
  return error;
}

void SafeOutputFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) {
    CaughtSignalsBlocked blocked;
    ::unlink(temp_.c_str());
    g_pending = 0;
    temp_.clear();
  }
}

}  // namespace kv
