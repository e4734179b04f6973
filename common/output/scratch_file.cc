/*
 * Makes a private scratch file in $TMPDIR or /tmp, writes its contents and registers its name with
 * the exit-signal handlers, so that a signal still removes it. Registering and clearing happen
 * with exit signals blocked. Keep() forgets the name, while Remove(), also run by the destructor,
 * unlinks the file first.
 */
#include "common/output/scratch_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/output/exit_signals.h"
#include "common/output/write_all.h"

namespace kv {

ScratchFile::~ScratchFile() { Remove(); }

std::string ScratchFile::Directory() {
  const char* directory = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

int ScratchFile::Create(std::string_view prefix, std::string_view suffix,
                        std::string_view contents) {
  InstallExitSignalHandlers();
  std::string name = Directory() + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
  int fd = -1;
  {
    // Registered before a signal can end the run with the file made.
    ExitSignalsBlocked blocked;
    // The suffix length tells mkstemps where the six X's end: with ".txt", that is 4.
    fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return errno;
    // A name the handlers cannot hold is unlinked before signals come back.
    if (!SetScratchFile(name.c_str())) {
      ::unlink(name.c_str());
      ::close(fd);
      return ENAMETOOLONG;
    }
    path_ = name;
  }
  // mkstemps makes it 0600 already; said again for a C library that does not.
  int error = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, contents.data(), contents.size());
  if (::close(fd) != 0 && error == 0) error = errno;
  // A failed write or close removes the file, and path() is empty again.
  if (error != 0) Remove();
  return error;
}

void ScratchFile::Keep() {
  ExitSignalsBlocked blocked;
  ClearScratchFile();
  path_.clear();
}

void ScratchFile::Remove() {
  if (path_.empty()) return;
  ExitSignalsBlocked blocked;
  ::unlink(path_.c_str());
  ClearScratchFile();
  path_.clear();
}

}  // namespace kv
