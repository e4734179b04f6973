#include "common/output/safe_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/random.h>
#endif

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "common/io/input_file.h"
#include "common/output/exit_signals.h"
#include "common/output/file_acl.h"
#include "common/output/spool_file.h"
#include "common/output/target_path.h"
#include "common/output/write_all.h"
#include "common/platform/platform.h"

namespace kv {
namespace {

// Spooled output is copied in pieces of this size.
constexpr std::size_t kCopyChunk = SafeOutputFile::kFlushAt;
// The temporary name: "." + at most this much of the target's name + "." +
// the random part; well within the 255 bytes a name may have.
constexpr std::size_t kTempNameKept = 200;
constexpr int kRandomLetters = 6;
constexpr int kCreateTries = 100;
static_assert(1 + kTempNameKept + 1 + kRandomLetters < 255, "temporary names stay valid");

std::uint64_t RandomBits() {
  std::uint64_t bits = 0;
#ifdef __linux__
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
    return bits;
  }
#endif
  bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return bits ^ (static_cast<std::uint64_t>(::getpid()) << 32);
}

std::string RandomLetters() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t bits = RandomBits();
  std::string letters;
  for (int i = 0; i < kRandomLetters; ++i, bits /= 62) letters.push_back(kLetters[bits % 62]);
  return letters;
}

// Whether the file open as `fd` has any of the inode `flags`; false where
// they cannot be read.
bool HasFlags(int fd, long flags) {
#ifdef FS_IOC_GETFLAGS
  long current = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0) return (current & flags) != 0;
#else
  (void)fd;
  (void)flags;
#endif
  return false;
}

#ifdef FS_IOC_GETFLAGS
constexpr long kFixedFile = FS_IMMUTABLE_FL | FS_APPEND_FL;
#else
constexpr long kFixedFile = 0;
#endif

// A hidden name beside `base` for a file of the output's own: "." + base +
// "." + random letters.
std::string HiddenName(const std::string& base) {
  return "." + base.substr(0, kTempNameKept) + "." + RandomLetters();
}

// Whether a hard link failed because the file system or the system's rules
// allow none here (FAT has no links; protected_hardlinks refuses a link to
// another user's file this user may not read), so that a copy may do.
bool LinksRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK ||
         error == EXDEV;
}

// The names of the entries of the directory open as `dir_fd`.
int ListDirectory(int dir_fd, std::vector<std::string>& names) {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  errno = 0;
  while (const struct dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  const int error = errno;
  ::closedir(dir);
  return error;
}

bool IsWritableStream(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

}  // namespace

bool NamesStandardOutput(const std::string& target) {
  Target resolved;
  if (ResolveTarget(target, resolved) != 0 || resolved.own_descriptor < 0) return false;
  if (resolved.own_descriptor == STDOUT_FILENO) return true;
  struct stat named, output;
  return ::fstat(resolved.own_descriptor, &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
         named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

SafeOutputFile::~SafeOutputFile() {
  Abandon();
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

void SafeOutputFile::AbandonPending() { RemovePendingFile(); }

int SafeOutputFile::Open(const std::string& target) {
  assert(fd_ < 0 && dir_fd_ < 0 && device_fd_ < 0 && "SafeOutputFile::Open is called once");
  InstallExitSignalHandlers();
  Target resolved;
  if (int error = ResolveTarget(target, resolved)) return error;
  if (resolved.own_descriptor >= 0) return OpenOwnStream(resolved.own_descriptor);
  struct stat info;
  bool exists = ::lstat(resolved.path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISLNK(info.st_mode)) return ELOOP;  // changed under our feet
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  if (exists && !S_ISREG(info.st_mode)) return OpenDevice(resolved.path);
  return OpenRegular(resolved.path, exists, info);
}

int SafeOutputFile::OpenRegular(const std::string& path, bool exists, const struct stat& info) {
  dir_fd_ = ::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return errno;
  target_ = BaseName(path);
  dir_prefix_ = path.substr(0, path.size() - target_.size());
  if (exists) {
    if ((info.st_mode & 0222) == 0) return EACCES;
    if (::faccessat(dir_fd_, target_.c_str(), W_OK, 0) != 0) return errno;
    if (int error = CheckReplaceable(path, info)) return error;
    mode_ = info.st_mode & 07777;
    owner_ = info.st_uid;
    group_ = info.st_gid;
  }
  // A directory whose entries may only be added to would keep the temporary
  // file forever.
  if (HasFlags(dir_fd_, kFixedFile)) return EPERM;
  existed_ = exists;
  return CreateTemporary(target_);
}

// Refuses a file that this user may write but whose name the final rename
// could not take over, and reads the ACL to carry over.
int SafeOutputFile::CheckReplaceable(const std::string& path, const struct stat& info) {
  struct stat dir_info;
  if (::fstat(dir_fd_, &dir_info) != 0) return errno;
  const uid_t self = ::geteuid();
  if ((dir_info.st_mode & S_ISVTX) != 0 && self != 0 && info.st_uid != self &&
      dir_info.st_uid != self) {
    return EPERM;
  }
  // Read-only where it can be read; a write-only file is opened for writing,
  // which an append-only or immutable one refuses outright.
  constexpr int kProbeFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::openat(dir_fd_, target_.c_str(), O_RDONLY | kProbeFlags);
  if (fd < 0 && errno == EACCES) fd = ::openat(dir_fd_, target_.c_str(), O_WRONLY | kProbeFlags);
  if (fd < 0) return errno;
  const bool fixed = HasFlags(fd, kFixedFile);
  ::close(fd);
  if (fixed) return EPERM;
  return ReadAccessAcl(path, access_acl_);
}

int SafeOutputFile::CreateTemporary(const std::string& base) {
  // A new file is created with the bits any program asks for, so that it
  // gets what the system gives a file made there: the umask applied, or
  // where the directory has a default ACL, that ACL (and no umask). A file
  // that replaces another starts private and gets the old file's at the
  // commit.
  const mode_t mode = existed_ ? 0600 : 0666;
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    std::string name = HiddenName(base);
    ExitSignalsBlocked blocked;
    // Named for the handler before it is made: a fault (an exhausted stack)
    // on the way, which no mask holds back, still finds it. A name that
    // turns out to be another's is forgotten before anything else runs.
    SetPendingFile(dir_fd_, name.c_str());
    int fd =
        ::openat(dir_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      ClearPendingFile();  // leaves errno as it is
      if (errno == EEXIST) continue;
      return errno;
    }
    fd_ = fd;
    temp_ = name;
    return 0;
  }
  return EEXIST;
}

// A device is opened now, so that one that cannot be written (a socket) is
// refused before anything is converted; a FIFO waits here for its reader.
int SafeOutputFile::OpenDevice(const std::string& path) {
  device_fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (device_fd_ < 0) return errno;
  return OpenSpool();
}

int SafeOutputFile::OpenOwnStream(int descriptor) {
  // Not open for writing (or closed at start: see standard_streams.h): as a
  // file without write permission.
  if (!IsWritableStream(descriptor)) return EACCES;
  device_fd_ = descriptor;
  own_stream_ = true;
  return OpenSpool();
}

int SafeOutputFile::OpenSpool() {
  ReturnFromFileSizeSignal();
  fd_ = OpenSpoolFile(spool_place_);
  if (fd_ < 0) return errno;
  to_device_ = true;
  return 0;
}

// The spool's place is full: the part written so far goes on in the next.
int SafeOutputFile::MoveSpool() {
  ++spool_place_;
  int next = OpenSpoolFile(spool_place_);
  if (next < 0) return errno;
  const auto chunk = std::make_unique<std::uint8_t[]>(kCopyChunk);
  int error = 0;
  for (std::uint64_t offset = 0; error == 0 && offset < appended_;) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, appended_ - offset));
    ssize_t got = ::pread(fd_, chunk.get(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : EIO;
      break;
    }
    error = WriteAll(next, chunk.get(), static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  ::close(error == 0 ? fd_ : next);
  if (error == 0) fd_ = next;
  return error;
}

// Writes at the end of the temporary file or spool.
int SafeOutputFile::Append(const std::uint8_t* data, std::size_t count) {
  int error = WriteAll(fd_, data, count);
  while ((error == ENOSPC || error == EDQUOT) && to_device_ && MoveSpool() == 0) {
    error = WriteAll(fd_, data, count);
  }
  if (error != 0) return error;
  appended_ += count;
  if (!to_device_) early_sync_.Grew(fd_, appended_);
  return 0;
}

int SafeOutputFile::CommitRegular() {
  if (existed_ && (owner_ != ::geteuid() || group_ != ::getegid())) {
    // Only an owner we may give it: where we may not, the file stays ours.
    // A group we may not give it (we are not among its members) gets no
    // access at all, so that ours does not gain what the old group had.
    if (::fchown(fd_, owner_, group_) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), group_) != 0) {
      mode_ &= ~static_cast<mode_t>(S_IRWXG);
      access_acl_.clear();
    }
  }
  if (existed_) {
    if (::fchmod(fd_, mode_) != 0) return errno;
    if (int error = ApplyAccessAcl(fd_, access_acl_, mode_)) return error;
  }
  if (int error = early_sync_.Stop()) return error;
  if (::fsync(fd_) != 0) return errno;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return errno;
  {
    // No signal leaves a hidden name behind or the target without its backup.
    ExitSignalsBlocked blocked;
    std::string backup;
    std::string holder;
    if (existed_ && backup_.mode != BackupMode::kNone) {
      int error = ChooseBackup(backup);
      if (error == 0) error = HoldReplaced(holder);
      if (error != 0) return BackupFailed(backup, error);
      if (!holder.empty() && backup_notice_) backup_notice_(dir_prefix_ + backup);
    }
    if (::renameat(dir_fd_, temp_.c_str(), dir_fd_, target_.c_str()) != 0) {
      const int error = errno;
      if (!holder.empty()) ::unlinkat(dir_fd_, holder.c_str(), 0);
      return error;
    }
    ClearPendingFile();
    temp_.clear();
    if (!holder.empty()) {
      if (int error = PutBackupInPlace(holder, backup)) return BackupFailed(backup, error);
    }
  }
  // The rename is done; a directory that cannot be synced does not undo it.
  (void)::fsync(dir_fd_);
  return 0;
}

// The backup's name, chosen from the names beside the target. One that is
// a directory is refused now, before the target is replaced.
int SafeOutputFile::ChooseBackup(std::string& backup) {
  std::vector<std::string> names;
  if (backup_.mode != BackupMode::kSimple) {
    if (int error = ListDirectory(dir_fd_, names)) return error;
  }
  backup = ChooseBackupName(target_, backup_, names);
  if (!input_.empty() && NameSameFile(input_, dir_prefix_ + backup)) return kErrorBackupIsInput;
  struct stat info;
  if (::fstatat(dir_fd_, backup.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(info.st_mode)) {
    return EISDIR;
  }
  return 0;
}

// The file about to be replaced under a second, hidden name: a hard link,
// or where there can be none, a copy. `holder` stays empty when the target
// has gone meanwhile (nothing to keep).
int SafeOutputFile::HoldReplaced(std::string& holder) {
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    std::string name = HiddenName(target_);
    if (::linkat(dir_fd_, target_.c_str(), dir_fd_, name.c_str(), 0) == 0) {
      holder = name;
      return 0;
    }
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return 0;
    if (!LinksRefused(errno)) return errno;
    const int error = CopyReplaced(name);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    holder = name;
    return 0;
  }
  return EEXIST;
}

// A copy of the target as `name`, with its permission bits, on the disk
// before it takes the backup's name.
int SafeOutputFile::CopyReplaced(const std::string& name) {
  const int from = ::openat(dir_fd_, target_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return errno;
  const int to =
      ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (to < 0) {
    const int error = errno;
    ::close(from);
    return error;
  }
  const auto chunk = std::make_unique<std::uint8_t[]>(kCopyChunk);
  int error = 0;
  while (error == 0) {
    const ssize_t got = ::read(from, chunk.get(), kCopyChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    error = WriteAll(to, chunk.get(), static_cast<std::size_t>(got));
  }
  ::close(from);
  if (error == 0 && ::fchmod(to, mode_) != 0) error = errno;
  if (error == 0 && ::fsync(to) != 0) error = errno;
  if (::close(to) != 0 && error == 0) error = errno;
  if (error != 0) ::unlinkat(dir_fd_, name.c_str(), 0);
  return error;
}

// The hidden name over the backup's name; where that fails, back over the
// target, which then holds its old bytes again.
int SafeOutputFile::PutBackupInPlace(const std::string& holder, const std::string& backup) {
  if (::renameat(dir_fd_, holder.c_str(), dir_fd_, backup.c_str()) != 0) {
    const int error = errno;
    (void)::renameat(dir_fd_, holder.c_str(), dir_fd_, target_.c_str());
    return error;
  }
  // A backup that was already another name of the old file stays as it was,
  // and the rename left the hidden name too.
  (void)::unlinkat(dir_fd_, holder.c_str(), 0);
  return 0;
}

int SafeOutputFile::CommitDevice() {
  int error = 0;
  const auto chunk = std::make_unique<std::uint8_t[]>(kCopyChunk);
  for (std::uint64_t offset = 0; error == 0 && offset < appended_;) {
    ssize_t got = ::pread(fd_, chunk.get(), kCopyChunk, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : EIO;
      break;
    }
    error = WriteAll(device_fd_, chunk.get(), static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  if (!own_stream_) {
    if (::close(device_fd_) != 0 && error == 0) error = errno;
    device_fd_ = -1;
  }
  return error;
}

void SafeOutputFile::Abandon() {
  (void)early_sync_.Stop();  // nothing may flush fd_ once it is closed
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (device_fd_ >= 0 && !own_stream_) ::close(device_fd_);
  device_fd_ = -1;
  if (!temp_.empty()) {
    ExitSignalsBlocked blocked;
    ::unlinkat(dir_fd_, temp_.c_str(), 0);
    ClearPendingFile();
    temp_.clear();
  }
}

}  // namespace kv
