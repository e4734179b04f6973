// Backups of the file an output replaces, named as cp, mv and install name
// theirs:
//
//   simple    FILE + SUFFIX (default "~"), replacing an older one
//   numbered  FILE.~N~, N one more than the highest N beside FILE
//   existing  numbered when FILE already has a numbered backup, else simple
//
// Chosen with --backup[=CONTROL] (backup_option.h); SafeOutputFile makes the
// backup at its commit. This part is pure: the words, the suffix rule and the
// choice of a name from the names in FILE's directory.
#ifndef KV_COMMON_OUTPUT_BACKUP_H_
#define KV_COMMON_OUTPUT_BACKUP_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class BackupMode { kNone, kSimple, kNumbered, kExisting };

struct BackupPolicy {
  BackupMode mode = BackupMode::kNone;
  std::string suffix = "~";  // for simple backups
};

// What a CONTROL word (of --backup= or VERSION_CONTROL) asks for: none/off,
// numbered/t, existing/nil, simple/never, or an unambiguous beginning of one
// ("num", "s"). An empty word is "existing", as with VERSION_CONTROL unset.
enum class ControlMatch { kFound, kInvalid, kAmbiguous };
ControlMatch ParseBackupControl(std::string_view word, BackupMode& mode);

// "none, off, numbered, t, existing, nil, simple, never", for a fault line.
std::string_view BackupControlWords();

// Whether `suffix` can name a backup beside its file: not empty, and no
// directory separator ('/', and on Windows '\' and ':' too).
bool IsValidBackupSuffix(std::string_view suffix);

// The backup name of the file `base` (a name without a directory) under
// `policy` (not kNone), given the names of the entries in its directory.
// Numbers are compared as decimal strings, so that no number is too large.
std::string ChooseBackupName(std::string_view base, const BackupPolicy& policy,
                             const std::vector<std::string>& directory);

// The number of `name` as a numbered backup of `base` ("kv.phn.~12~" gives
// "12"), or nullopt: the number has no leading zero.
std::optional<std::string_view> BackupNumber(std::string_view base, std::string_view name);

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_BACKUP_H_
