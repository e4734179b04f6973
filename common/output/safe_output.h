// The one way the programs write their output files.
//
// The output goes to a temporary file (random name, created exclusively) in
// the directory of the real target, symbolic links resolved, so that the
// final rename never crosses file systems. Commit() flushes it to disk and
// renames it over the target; until then the target is exactly as it was. An
// output that is never committed, because the run failed or a signal ended it
// (see exit_signals.h for the signals), is removed.
//
// Targets:
//  - an existing regular file keeps its permission bits, its POSIX access ACL
//    (file_acl.h) and its owner and group where we may set them; a read-only
//    one (the user may not write it, or no write bit is set at all, as with
//    the DOS read-only attribute) is refused by Open() with EACCES, also when
//    running as root; one this user may write but not replace (another
//    user's file in a sticky directory, an append-only or immutable file, an
//    append-only directory) with EPERM;
//  - the name is replaced, so other hard links to the old file keep its old
//    bytes;
//  - a new file gets 0666 less the umask;
//  - a symbolic link is followed: the file it names is replaced and the link
//    stays a link; a link in a world-writable sticky directory that neither
//    this user nor the directory's owner owns is refused with EACCES
//    (target_path.h), a loop or a chain too long with ELOOP;
//  - one of the program's own streams (/dev/stdout, /dev/stderr, /dev/fd/N,
//    /proc/self/fd/N) and a device or FIFO (/dev/null) are spooled to a
//    nameless scratch file (spool_file.h) and written in one go by Commit(),
//    a stream at its current position, without reopening it; a stream not
//    open for writing, and a device that cannot be opened for writing (a
//    socket), are refused by Open();
//  - a directory is refused by Open() with EISDIR, an empty name with ENOENT.
//
// Backups (SetBackup, backup.h): a regular file that Commit() replaces is
// kept under its backup name, beside it (beside the file a symbolic link
// names). The name is chosen at the commit (one that is a directory, or the
// run's input, fails it at once); the old file is first given a
// second, hidden name (a hard link, or where the file system has none, a
// copy), the output is renamed over the target, and then the hidden name
// over the backup name. Whatever fails on the way puts the old file back
// under its name and leaves the older backup alone, so that a backup is
// only made by a commit that succeeds, and the target or its backup is
// always there. A new file, a device and a stream get no backup.
//
// Writing: small writes are gathered in a buffer of kFlushAt bytes (unless
// GatherNothing() was called), larger ones go to the file at once, all on
// the caller's thread. Past 8 MiB a
// helper thread asks the kernel to flush the file to the disk as it grows
// (early_sync.h); it shares the descriptor and a byte count, never the data,
// so that the commit's fsync has little left to do. A failed write is kept
// and reported by error() at once and by Commit(); a failed flush by
// Commit(). The target is then left alone.
#ifndef KV_COMMON_OUTPUT_SAFE_OUTPUT_H_
#define KV_COMMON_OUTPUT_SAFE_OUTPUT_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/io/byte_io.h"
#include "common/output/backup.h"
#ifndef _WIN32
#include "common/output/early_sync.h"
#endif

namespace kv {

class SafeOutputFile : public SeekableSink {
 public:
  using ByteSink::Write;
  // Writes smaller than this are gathered; the gathered bytes go to the file
  // when the next write would pass this size, and at the commit.
  static constexpr std::size_t kFlushAt = 256 * 1024;

  SafeOutputFile() = default;
  // Removes the temporary file of an output that was not committed.
  ~SafeOutputFile() override;
  SafeOutputFile(const SafeOutputFile&) = delete;
  SafeOutputFile& operator=(const SafeOutputFile&) = delete;

  // Prepares to replace `target`; called once per object. Returns 0, or the errno that says why the
  // target cannot be written (EACCES for a read-only file, EISDIR for a
  // directory, ENOENT for a missing directory, ...).
  [[nodiscard]] int Open(const std::string& target);

  void Write(const void* data, std::size_t count) override;
  // Makes every later write go to the file at once, whatever its size: for
  // a writer that hands over large blocks of its own. Called before any.
  void GatherNothing() { gather_ = false; }
  std::uint64_t Position() const override { return appended_ + buffered_; }
  void PatchAt(std::uint64_t offset, const void* data, std::size_t count) override;

  // The errno of the first failed write, or 0. Writes after it are dropped.
  int error() const override { return error_; }

  // Puts the output in place. Returns 0, or the errno of the first failure
  // (of a write, flush, sync, close or the rename); the target is then
  // unchanged and the temporary file gone.
  [[nodiscard]] int Commit();

  // Keeps the file that Commit() replaces under a backup name (see above);
  // kNone, the default, keeps none. A backup that would replace the file
  // `input` (the run's input) fails the commit with kErrorBackupIsInput.
  void SetBackup(const BackupPolicy& policy, const std::string& input) {
    backup_ = policy;
    input_ = input;
  }

  // Called by Commit() with the backup's name (beside the target, as the
  // output was named) once it is chosen and the old file is held, before
  // the target is replaced: for a message that names the backup first.
  void OnBackup(std::function<void(const std::string& backup)> notice) {
    backup_notice_ = std::move(notice);
  }

  // The name to report a failed Commit() under: the backup's (beside the
  // file the target leads to) when making the backup failed, else `target`,
  // the name the output was opened with.
  std::string FailedName(const std::string& target) const {
    return failed_backup_.empty() ? target : failed_backup_;
  }

  // Removes the temporary file of the output in progress, if any. Safe to
  // call from a signal handler; for stops that end the process at once.
  static void AbandonPending();

 private:
  [[nodiscard]] int OpenRegular(const std::string& path, bool exists, const struct stat& info);
  [[nodiscard]] int CheckReplaceable(const std::string& path, const struct stat& info);
  [[nodiscard]] int CreateTemporary(const std::string& base);
  [[nodiscard]] int OpenDevice(const std::string& path);
  [[nodiscard]] int OpenOwnStream(int descriptor);
  [[nodiscard]] int OpenSpool();
  [[nodiscard]] int MoveSpool();
  // Writes at the end of the file; returns 0 or an errno.
  [[nodiscard]] int Append(const std::uint8_t* data, std::size_t count);
  // Writes what is gathered; returns error_.
  [[nodiscard]] int WriteGathered();
  [[nodiscard]] int CommitRegular();
  [[nodiscard]] int CommitDevice();
  // The backup's steps (see above): the old file under a hidden name, then
  // that name over the backup name, or back over the target.
  [[nodiscard]] int HoldReplaced(std::string& holder);
  [[nodiscard]] int CopyReplaced(const std::string& name);
  [[nodiscard]] int ChooseBackup(std::string& backup);
  [[nodiscard]] int PutBackupInPlace(const std::string& holder, const std::string& backup);
  // Keeps the backup's name for FailedName(); returns `error`.
  [[nodiscard]] int BackupFailed(const std::string& backup, int error);
  void Abandon();
  void Fail(int error) {
    if (error_ == 0) error_ = error;
  }

  std::string target_;  // the real target's name in dir_fd_, symbolic links resolved
  std::string temp_;    // the temporary file's name in dir_fd_; empty for a spool
  int dir_fd_ = -1;     // the target's directory
  int fd_ = -1;         // the temporary file or the spool
  bool to_device_ = false;
  int device_fd_ = -1;       // where a spool goes at the commit
  bool own_stream_ = false;  // device_fd_ is the program's own: not closed
  int spool_place_ = 0;      // see OpenSpoolFile()
  std::string access_acl_;   // see ReadAccessAcl()
  bool existed_ = false;
  BackupPolicy backup_;
  std::string input_;                                      // see SetBackup()
  std::function<void(const std::string&)> backup_notice_;  // see OnBackup()
  // The real target's directory with its separator, or "" (on Windows
  // always: target_ holds the whole name there).
  std::string dir_prefix_;
  std::string failed_backup_;  // see FailedName()
  // What is kept of the replaced file: on POSIX its permission bits, owner
  // and group; on Windows its file attributes (in mode_).
  std::uint32_t mode_ = 0;
  std::uint32_t owner_ = 0;
  std::uint32_t group_ = 0;
  // Small writes, gathered; made at the first of them. Decompiling and
  // compiling hand over blocks of kFlushAt bytes or more, which go to the
  // file at once, and Tabflip gathers nothing; the export hands over blocks
  // of 64 KiB, which are gathered here.
  std::unique_ptr<std::uint8_t[]> gathered_;
  bool gather_ = true;          // see GatherNothing()
  std::size_t buffered_ = 0;    // bytes in gathered_
  std::uint64_t appended_ = 0;  // bytes in the file
#ifndef _WIN32
  EarlySync early_sync_;  // flushes a temporary file while it is written
#endif
  int error_ = 0;
};

// Whether the output name `target` leads to the program's own standard
// output, where a SafeOutputFile would write its bytes: /dev/stdout,
// /dev/fd/1, /proc/self/fd/1, a link to one of them, or another of the
// program's descriptors that is the same file as descriptor 1; on Windows
// CON. A program writing its output there sends its console text to
// standard error instead, so that standard output carries the output alone.
bool NamesStandardOutput(const std::string& target);

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_SAFE_OUTPUT_H_
