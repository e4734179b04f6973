// The backup options, the same in all three programs and with the meanings
// cp, mv and install give them:
//
//   --backup[=CONTROL]  keep the file the output replaces (backup.h); CONTROL
//                       none/off, numbered/t, existing/nil, simple/never;
//                       without it VERSION_CONTROL's, else existing
//   --suffix=SUFFIX     a simple backup's suffix (implies --backup); without
//                       it SIMPLE_BACKUP_SUFFIX's, else "~"
//
// They are taken out of the command line before the program reads the rest,
// wherever they stand, so that a command line without them is read exactly
// as it always was, and the environment counts only when one is given.
#ifndef KV_COMMON_PROGRAM_BACKUP_OPTION_H_
#define KV_COMMON_PROGRAM_BACKUP_OPTION_H_

#include <string>
#include <vector>

#include "common/output/backup.h"

namespace kv {

// What the command line asks of backups.
struct BackupRequest {
  BackupPolicy policy;  // mode kNone without the options
  bool given = false;   // --backup or --suffix was given (--backup=none too)
  // The suffix of a backup kept unasked (BackupToKeep()): SIMPLE_BACKUP_SUFFIX's,
  // else "~".
  std::string unasked_suffix = "~";
};

struct BackupOptions : BackupRequest {
  // argv[0] and the arguments that are not backup options, in their order,
  // then a null pointer, as argv itself ends.
  std::vector<const char*> rest;
  // What is wrong with the options, for standard error ("invalid argument
  // 'x' for '--backup' ..."), or empty.
  std::string fault;

  int argc() const { return static_cast<int>(rest.size()) - 1; }
  const char* const* argv() const { return rest.data(); }
};

// Takes the options out of argv[1] to argv[argc - 1]. `version_control` and
// `simple_backup_suffix` are the environment's VERSION_CONTROL and
// SIMPLE_BACKUP_SUFFIX, or null where unset. An invalid VERSION_CONTROL is
// a fault only when it is used; an invalid SIMPLE_BACKUP_SUFFIX (empty, or
// with a directory separator) is passed over, as cp passes over it.
BackupOptions TakeBackupOptions(int argc, const char* const* argv, const char* version_control,
                                const char* simple_backup_suffix);

// The same with the process's environment.
BackupOptions TakeBackupOptions(int argc, const char* const* argv);

// The backup a run keeps of the file its output replaces: the one asked
// for; without --backup and --suffix, when the old file holds what the new
// one cannot (`old_would_be_lost`), one as --backup=existing keeps (FILE~,
// or FILE.~N~ beside numbered backups), so that nothing is lost by default.
BackupPolicy BackupToKeep(const BackupRequest& request, bool old_would_be_lost);

}  // namespace kv

#endif  // KV_COMMON_PROGRAM_BACKUP_OPTION_H_
