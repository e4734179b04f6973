// Built without libacl: ACLs cannot be carried over, so a target that has
// one is refused rather than replaced by a file that gives other access.
#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>

#include "common/output/file_acl.h"

namespace kv {

int ReadAccessAcl(const std::string& path, std::string& acl) {
  acl.clear();
  if (::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0) return ENOTSUP;
  return 0;
}

// The file may have been given its directory's default ACL when it was made:
// removed, the permission bits set before say it all.
int ApplyAccessAcl(int fd, const std::string&, unsigned) {
  if (::fremovexattr(fd, "system.posix_acl_access") == 0) return 0;
  return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
}

}  // namespace kv
