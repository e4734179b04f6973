// The POSIX access ACL of a file that is replaced, carried over to the file
// that replaces it.
//
// The permission bits alone cannot say what an ACL says: named users and
// groups, and a mask that the group bits then show. Dropping the ACL would
// take access from the named entries and hand the mask's bits to the owning
// group; the replacement must give nobody access the old file did not give.
#ifndef KV_COMMON_OUTPUT_FILE_ACL_H_
#define KV_COMMON_OUTPUT_FILE_ACL_H_

#include <string>

namespace kv {

// Reads the access ACL of the file `path` (no link) into `acl` (an opaque
// copy), left empty when the permission bits say all the ACL says or the file
// system has no ACLs. Returns 0, or an errno when the ACL cannot be kept
// (built without libacl, for a file that has an ACL: ENOTSUP).
[[nodiscard]] int ReadAccessAcl(const std::string& path, std::string& acl);

// Gives the file open as `fd` the ACL read by ReadAccessAcl; for an empty
// one, the ACL its permission bits `mode` say, in place of one the file got
// from its directory's default ACL. Returns 0 or an errno.
[[nodiscard]] int ApplyAccessAcl(int fd, const std::string& acl, unsigned mode);

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_FILE_ACL_H_
