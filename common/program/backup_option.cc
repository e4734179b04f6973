/*
 * Takes --backup[=CONTROL] and --suffix[=SUFFIX] out of an argument list and keeps every other
 * argument, in order, for the program. TakeOne records each option into an Asked and may set a
 * fault. TakeBackupOptions stops at the first fault, then resolves the control word and the
 * suffix, falling back on VERSION_CONTROL and SIMPLE_BACKUP_SUFFIX. BackupToKeep later chooses
 * between that policy and an existing-style backup kept unasked.
 */
#include "common/program/backup_option.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace kv {
namespace {

constexpr std::string_view kBackup = "--backup";
constexpr std::string_view kSuffix = "--suffix";

// "invalid argument 'x' for '--backup'; valid are none, off, ..."
std::string ControlFault(ControlMatch match, std::string_view word, std::string_view where) {
  return std::string(match == ControlMatch::kAmbiguous ? "ambiguous" : "invalid") + " argument '" +
         std::string(word) + "' for '" + std::string(where) + "'; valid are " +
         std::string(BackupControlWords());
}

// What the command line says so far: whether backups are asked for, and
// the CONTROL and SUFFIX given.
struct Asked {
  bool backup = false;
  std::optional<std::string_view> control;
  std::optional<std::string_view> suffix;
};

// Takes one argument that is a backup option; false for any other.
bool TakeOne(std::string_view argument, Asked& asked, std::string& fault) {
  if (argument == kBackup) {
    asked.backup = true;
    // A bare --backup discards a CONTROL given earlier, so VERSION_CONTROL applies again.
    // Whichever option comes last wins.
    asked.control.reset();
    return true;
  }
  // This compares the first nine characters with "--backup=". "--backups" fails at the '=', and a
  // shorter argument gives a shorter substring that cannot match.
  if (argument.substr(0, kBackup.size() + 1) == std::string(kBackup) + "=") {
    asked.backup = true;
    asked.control = argument.substr(kBackup.size() + 1);
    // cp takes an empty word as ambiguous, VERSION_CONTROL takes it as unset.
    if (asked.control->empty()) fault = ControlFault(ControlMatch::kAmbiguous, "", kBackup);
    return true;
  }
  if (argument == kSuffix) {
    // The bare option is consumed together with its fault; the next argument is never taken as its
    // value.
    fault = "option '--suffix' needs '=SUFFIX'";
    return true;
  }
  if (argument.substr(0, kSuffix.size() + 1) == std::string(kSuffix) + "=") {
    asked.backup = true;
    asked.suffix = argument.substr(kSuffix.size() + 1);
    if (!IsValidBackupSuffix(*asked.suffix)) {
      fault = "invalid suffix '" + std::string(*asked.suffix) +
              "' for '--suffix': a backup is kept beside its file, under a longer name";
    }
    return true;
  }
  return false;
}

}  // namespace

BackupOptions TakeBackupOptions(int argc, const char* const* argv, const char* version_control,
                                const char* simple_backup_suffix) {
  BackupOptions options;
  Asked asked;
  if (argc > 0) options.rest.push_back(argv[0]);
  // The loop stops at the first fault, so the arguments after it are neither examined nor kept in
  // rest.
  for (int i = 1; i < argc && options.fault.empty(); ++i) {
    if (!TakeOne(argv[i], asked, options.fault)) options.rest.push_back(argv[i]);
  }
  // The list ends with a null pointer as argv does, which is why argc() subtracts one.
  options.rest.push_back(nullptr);
  // An unusable SIMPLE_BACKUP_SUFFIX is skipped, and unasked_suffix keeps "~".
  if (simple_backup_suffix && IsValidBackupSuffix(simple_backup_suffix)) {
    options.unasked_suffix = simple_backup_suffix;
  }
  options.given = asked.backup;
  // Without any option, or after a fault, VERSION_CONTROL is never examined and the policy stays
  // as constructed.
  if (!options.fault.empty() || !asked.backup) return options;

  // A word given with --backup= outranks VERSION_CONTROL. An unset variable gives the empty word,
  // which is left for ParseBackupControl to judge.
  const std::string_view control =
      asked.control ? *asked.control : std::string_view(version_control ? version_control : "");
  const ControlMatch match = ParseBackupControl(control, options.policy.mode);
  if (match != ControlMatch::kFound) {
    // The fault names where the bad word came from: '--backup' or the environment variable.
    options.fault = ControlFault(match, control, asked.control ? kBackup : "VERSION_CONTROL");
    // The mode is set back to none, whatever ParseBackupControl left in it.
    options.policy.mode = BackupMode::kNone;
    return options;
  }
  // A --suffix value beats SIMPLE_BACKUP_SUFFIX, which beats "~".
  options.policy.suffix = asked.suffix ? std::string(*asked.suffix) : options.unasked_suffix;
  return options;
}

BackupOptions TakeBackupOptions(int argc, const char* const* argv) {
  return TakeBackupOptions(argc, argv, std::getenv("VERSION_CONTROL"),
                           std::getenv("SIMPLE_BACKUP_SUFFIX"));
}

BackupPolicy BackupToKeep(const BackupRequest& request, bool old_would_be_lost) {
  // For example, when given is false and the old file would be lost, the result is an
  // existing-style backup with the unasked suffix. When --backup=none was given, no backup is kept
  // even then.
  if (request.given || !old_would_be_lost) return request.policy;
  return {BackupMode::kExisting, request.unasked_suffix};
}

}  // namespace kv
