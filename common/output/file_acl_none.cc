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

int ApplyAccessAcl(int, const std::string&) { return 0; }

}  // namespace kv
