#include "common/output/target_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace kv {
namespace {

constexpr int kMaxLinkHops = 40;
// Left at the bottom of the parts to walk by a name that ends in "/": no
// part holds a slash, so it is no name.
const char kTrailingSlash[] = "/";

bool EndsWith(const std::string& text, const char* end) {
  const std::size_t length = std::char_traits<char>::length(end);
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The parts of `path` still to walk, the next one last. Empty parts and "."
// change nothing and are dropped, except at the end of the whole name: there
// "/" and "/." say that what comes before is a directory. "/." is kept as a
// last "." (the part before it must then be a directory, as every part
// followed by another must); "/" as kTrailingSlash, since a file is never
// created under a name that ends in "/" (the system says EISDIR for any).
void PushParts(const std::string& path, std::vector<std::string>& todo) {
  if (todo.empty() && EndsWith(path, "/")) todo.push_back(kTrailingSlash);
  if (todo.empty() && (EndsWith(path, "/.") || path == ".")) todo.push_back(".");
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

// `done` holds no link, so its parent is found by dropping its last part. ""
// stands for the root, "." for the working directory, which a relative path
// leaves out so that it stays as long as the name given.
std::string Parent(const std::string& done) {
  if (done.empty()) return done;
  if (done == ".") return "..";
  const std::size_t slash = done.find_last_of('/');
  const std::size_t last = slash == std::string::npos ? 0 : slash + 1;
  if (done.compare(last, std::string::npos, "..") == 0) return done + "/..";
  if (slash == std::string::npos) return ".";
  return done.substr(0, slash);
}

std::string Join(const std::string& done, const std::string& part) {
  if (done == ".") return part;
  std::string joined = done;
  joined += '/';
  joined += part;
  return joined;
}

std::string Shown(const std::string& done) { return done.empty() ? "/" : done; }

// Whether a link owned by `link_owner` in the directory `dir` may be followed.
bool MayFollow(const std::string& dir, uid_t link_owner) {
  struct stat info;
  if (::stat(Shown(dir).c_str(), &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link_owner == ::geteuid() || link_owner == info.st_uid;
}

// The descriptor number `part` names when `dir` is the directory of the
// process's own descriptors, else -1.
int OwnDescriptor(const std::string& dir, const std::string& part) {
  if (part.empty() || part.size() > 9 ||
      part.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  struct stat dir_info, own_info;
  if (::stat(Shown(dir).c_str(), &dir_info) != 0 || ::stat("/proc/self/fd", &own_info) != 0 ||
      dir_info.st_dev != own_info.st_dev || dir_info.st_ino != own_info.st_ino) {
    return -1;
  }
  return std::stoi(part);
}

}  // namespace

std::string DirName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int ResolveTarget(const std::string& name, Target& target) {
  if (name.empty()) return ENOENT;
  std::string done = name[0] == '/' ? "" : ".";
  std::vector<std::string> todo;
  PushParts(name, todo);
  int hops = 0;
  while (!todo.empty()) {
    const std::string part = std::move(todo.back());
    todo.pop_back();
    if (todo.size() == 1 && todo.back() == kTrailingSlash) return EISDIR;
    if (part == kTrailingSlash) return EISDIR;  // the name is "/" alone
    if (part == ".") continue;
    if (part == "..") {
      done = Parent(done);
      continue;
    }
    std::string next = Join(done, part);
    if (int fd = OwnDescriptor(done, part); fd >= 0) {
      if (!todo.empty()) return ENOTDIR;
      target.own_descriptor = fd;
      target.path = next;
      return 0;
    }
    struct stat info;
    if (::lstat(next.c_str(), &info) != 0) {
      if (errno != ENOENT || !todo.empty()) return errno;
      target.path = std::move(next);  // the file to create
      return 0;
    }
    if (S_ISLNK(info.st_mode)) {
      if (++hops > kMaxLinkHops) return ELOOP;
      if (!MayFollow(done, info.st_uid)) return EACCES;
      std::string link(static_cast<std::size_t>(info.st_size) + 256, '\0');
      ssize_t length = ::readlink(next.c_str(), link.data(), link.size());
      if (length < 0) return errno;
      link.resize(static_cast<std::size_t>(length));
      if (!link.empty() && link[0] == '/') done.clear();
      PushParts(link, todo);
      continue;
    }
    if (!todo.empty() && !S_ISDIR(info.st_mode)) return ENOTDIR;
    done = std::move(next);
  }
  target.path = Shown(done);
  return 0;
}

}  // namespace kv
