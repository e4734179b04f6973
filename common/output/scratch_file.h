// A private scratch file for the user to edit, as crontab -e and visudo
// keep theirs: created in the temporary directory ($TMPDIR, else /tmp; on
// Windows the user's temporary folder) under a fresh name, readable and
// writable by its owner alone (mode 0600), and removed when the object
// ends, also when a signal ends the process (exit_signals.h), unless the
// user is to keep it (Keep()).
#ifndef KV_COMMON_OUTPUT_SCRATCH_FILE_H_
#define KV_COMMON_OUTPUT_SCRATCH_FILE_H_

#include <string>
#include <string_view>

namespace kv {

class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Creates the file, named `prefix`, a part made fresh for it and `suffix`,
  // holding `contents`; called once per object. Returns 0 or an errno (the
  // directory is then named by Directory()).
  [[nodiscard]] int Create(std::string_view prefix, std::string_view suffix,
                           std::string_view contents);
  // Its whole name (empty before Create() succeeds).
  const std::string& path() const { return path_; }
  // Leaves the file where it is from now on, for the user to take.
  void Keep();

  // The directory scratch files are made in.
  static std::string Directory();

 private:
  void Remove();

  std::string path_;
};

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_SCRATCH_FILE_H_
