#include "common/output/file_acl.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>
#include <vector>

namespace kv {
namespace {

// Frees an acl_t at the end of a scope.
class AclHandle {
 public:
  explicit AclHandle(acl_t acl) : acl_(acl) {}
  ~AclHandle() {
    if (acl_ != nullptr) acl_free(acl_);
  }
  AclHandle(const AclHandle&) = delete;
  AclHandle& operator=(const AclHandle&) = delete;
  acl_t get() const { return acl_; }

 private:
  acl_t acl_;
};

bool NoAclSupport(int error) { return error == ENOTSUP || error == ENOSYS; }

}  // namespace

int ReadAccessAcl(const std::string& path, std::string& acl) {
  acl.clear();
  AclHandle handle(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (handle.get() == nullptr) return NoAclSupport(errno) ? 0 : errno;
  if (acl_equiv_mode(handle.get(), nullptr) == 0) return 0;  // the mode bits say it all
  ssize_t size = acl_size(handle.get());
  if (size < 0) return errno;
  std::vector<char> bytes(static_cast<std::size_t>(size));
  if (acl_copy_ext(bytes.data(), handle.get(), size) < 0) return errno;
  acl.assign(bytes.data(), bytes.size());
  return 0;
}

int ApplyAccessAcl(int fd, const std::string& acl, unsigned mode) {
  if (acl.empty()) {
    // The file may have been given its directory's default ACL when it was
    // made: the mode bits alone are to count.
    AclHandle current(acl_get_fd(fd));
    if (current.get() == nullptr) return NoAclSupport(errno) ? 0 : errno;
    if (acl_equiv_mode(current.get(), nullptr) == 0) return 0;
    AclHandle plain(acl_from_mode(static_cast<mode_t>(mode)));
    if (plain.get() == nullptr) return errno;
    return acl_set_fd(fd, plain.get()) == 0 ? 0 : errno;
  }
  std::vector<char> bytes(acl.begin(), acl.end());
  AclHandle handle(acl_copy_int(bytes.data()));
  if (handle.get() == nullptr) return errno;
  return acl_set_fd(fd, handle.get()) == 0 ? 0 : errno;
}

}  // namespace kv
