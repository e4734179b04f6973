// Where an output name leads: symbolic links followed one hop at a time, the
// way the kernel would, but with the protection for world-writable sticky
// directories (such as /tmp) always applied: a link there is followed only
// when the program's user or the directory's owner owns it, so that another
// user cannot plant a link that turns a run into a write to a file of ours.
#ifndef KV_COMMON_OUTPUT_TARGET_PATH_H_
#define KV_COMMON_OUTPUT_TARGET_PATH_H_

#include <string>

namespace kv {

struct Target {
  // The file the name leads to, with no symbolic link left in it (it need
  // not exist: a dangling link names the file to create). Relative when the
  // name was.
  std::string path;
  // When the name leads to one of the program's own descriptors
  // (/dev/stdout, /dev/fd/N, /proc/self/fd/N): its number; else -1.
  int own_descriptor = -1;
};

// Resolves `name`. Returns 0, or an errno: EACCES for a link the rule above
// refuses, ELOOP for a loop or a chain too long, ENOENT, ENOTDIR, ...
[[nodiscard]] int ResolveTarget(const std::string& name, Target& target);

// The directory part of a path ("." when it has none) and its last part.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_TARGET_PATH_H_
