// The fault matrix, continued: runs set up by a careless script or by another
// user of the machine. Whatever they do, a run puts the whole output in place
// or leaves every file as it was, with no temporary file behind, and its
// status never claims a success that did not happen.
//
// Run as root, the cases that need a second user (planted links, another
// user's file) use uid 65534 and uid 1; as any other user they are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#ifdef KV_TEST_HAVE_ACL
#include <sys/acl.h>
#endif

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/fault_matrix.h"

namespace kv::test {
namespace {

using namespace std::string_literals;

bool IsRoot() { return ::geteuid() == 0; }

ino_t InodeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The status of a refused output: Bookvert's "Can't open", or the DOS error
// number of the runtime-error stop.
int RefusedStatus(const Tool& tool, int dos_error) { return tool.cannot_open == 2 ? 2 : dos_error; }

// Closed at start, the console stream and standard input would be the first
// numbers handed out, and the console text would land in the output file.
TEST_P(FaultMatrix, ClosedStandardStreams) {
  // Under Wine the descriptors closed at start are taken by Wine itself
  // before the program runs.
  KV_SKIP_ON_WINDOWS("closed POSIX descriptors");
  const Tool& tool = GetParam();
  const std::string console = std::to_string(tool.console_fd);
  for (const std::string& closed : {"<&- " + console + ">&-", "<&- >&- 2>&-"s}) {
    SCOPED_TRACE(closed);
    Scene scene(tool);
    RunResult run = scene.RunRedirected(closed, tool.input_name, tool.output_name);
    EXPECT_EQ(run.status, tool.cannot_write) << run.err;
    scene.ExpectUntouched(scene.dir() / tool.output_name);
  }
  if (!tool.names_output) return;
  // A closed stream named as the output stays closed: it cannot be opened.
  Scene scene(tool);
  RunResult run = scene.RunRedirected(">&-", tool.input_name, "/dev/stdout");
  EXPECT_EQ(run.status, RefusedStatus(tool, 5)) << run.err;
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

// The console text of a reference run with `name` for its output name.
std::string ConsoleNaming(const Reference& reference, const Tool& tool, const std::string& name) {
  std::string text = reference.console.out;
  const std::size_t at = text.find(" " + tool.output_name + " ");
  if (at != std::string::npos) text.replace(at + 1, tool.output_name.size(), name);
  return text + reference.console.err;
}

// /dev/stdout and its other names are the program's own stream: it carries
// the output alone, appended to a log that stdout goes to, and the console
// text goes to standard error.
TEST_P(FaultMatrix, OwnStreamAsOutput) {
  KV_SKIP_ON_WINDOWS("POSIX names of the own streams (/dev/fd/N, /proc/self/fd/N)");
  const Tool& tool = GetParam();
  if (!tool.names_output) GTEST_SKIP() << tool.name << " always writes to the working directory";
  const Reference reference = ReferenceRun(tool);
  for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "link"}) {
    SCOPED_TRACE(name);
    Scene scene(tool);
    ASSERT_EQ(::symlink("/dev/stdout", (scene.dir() / "link").c_str()), 0);
    RunResult piped = scene.Run(tool.input_name, name);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == reference.output) << piped.out.size();
    EXPECT_EQ(piped.err, ConsoleNaming(reference, tool, name));
    const std::string log = scene.dir() / "log";
    WriteFile(log, "earlier line\n");
    RunResult logged = scene.RunRedirected(">>log", tool.input_name, name);
    EXPECT_EQ(logged.status, 0) << logged.err;
    EXPECT_TRUE(ReadFile(log) == "earlier line\n" + reference.output) << ReadFile(log).size();
    EXPECT_EQ(logged.err, piped.err);
    ::unlink((scene.dir() / "link").c_str());
    EXPECT_EQ(ReadFile(scene.dir() / tool.output_name), kOldBytes);
    EXPECT_EQ(scene.dir().List(),
              (std::vector<std::string>{tool.input_name, "log", tool.output_name}));
  }
  // Another descriptor that is standard output's file counts as it.
  Scene scene(tool);
  RunResult duplicate = scene.RunRedirected("3>&1", tool.input_name, "/dev/fd/3");
  EXPECT_EQ(duplicate.status, 0) << duplicate.err;
  EXPECT_TRUE(duplicate.out == reference.output) << duplicate.out.size();
  EXPECT_EQ(duplicate.err, ConsoleNaming(reference, tool, "/dev/fd/3"));
}

// A pipe set non-blocking by whoever shares it, whose reader starts late: the
// output waits until the pipe takes more, as a blocking one would.
TEST_P(FaultMatrix, LateReaderOfANonBlockingPipe) {
  KV_SKIP_ON_WINDOWS("non-blocking POSIX pipes");
  const Tool& tool = GetParam();
  if (!tool.names_output || !tool.large_input) GTEST_SKIP() << tool.name << " writes no stream";
  const Reference reference = ReferenceRun(tool, true);
  Scene scene(tool, tool.large_input);
  RunOptions options;
  options.late_nonblocking_stdout_ms = 300;
  RunResult run = scene.Run(tool.input_name, "/dev/stdout", options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.find(reference.output) != std::string::npos) << run.out.size();
  EXPECT_EQ(ReadFile(scene.dir() / tool.output_name), kOldBytes);
}

// A console that takes no more bytes is a failed write like any other.
TEST_P(FaultMatrix, ConsoleWriteFailure) {
  const Tool& tool = GetParam();
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Scene scene(tool);
  RunResult run = scene.RunRedirected(std::to_string(tool.console_fd) + ">/dev/full",
                                      tool.input_name, tool.output_name);
  EXPECT_EQ(run.status, tool.cannot_write);
  scene.ExpectUntouched(scene.dir() / tool.output_name);
  if (tool.cannot_open == 2) {
    EXPECT_EQ(run.err,
              "Error writing standard output\r\n"
              "bookvert: standard output: No space left on device\n");
  }
}

TEST_P(FaultMatrix, EveryEndingSignalRemovesTheTemporaryFile) {
  KV_SKIP_ON_WINDOWS("POSIX signals");
  const Tool& tool = GetParam();
  if (!tool.streams_input) GTEST_SKIP() << tool.name << " reads its whole input before it writes";
  for (int signal_number : {SIGHUP, SIGQUIT, SIGABRT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                            SIGVTALRM, SIGPROF, SIGSYS, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    RunResult run = InterruptMidway(tool, dir, signal_number);
    EXPECT_EQ(run.signal, signal_number);
    EXPECT_EQ(ReadFile(dir / tool.output_name), kOldBytes);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{tool.input_name, tool.output_name}));
  }
}

TEST_P(FaultMatrix, SignalIgnoredAtStartStaysIgnored) {
  KV_SKIP_ON_WINDOWS("POSIX signals");
  const Tool& tool = GetParam();
  if (!tool.streams_input) GTEST_SKIP() << tool.name << " reads its whole input before it writes";
  TempDir dir;
  RunOptions options;
  options.ignored_signals = {SIGUSR1};
  RunResult run = InterruptMidway(tool, dir, SIGUSR1, kJustBegun, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadFile(dir / tool.output_name) == ReferenceRun(tool).output);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{tool.input_name, tool.output_name}));
}

#ifdef KV_TEST_HAVE_ACL
std::string AclText(const std::string& path) {
  acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return "no ACL";
  char* text = acl_to_text(acl, nullptr);
  std::string result = text != nullptr ? text : "";
  acl_free(text);
  acl_free(acl);
  return result;
}
#endif

// A named user's entry, and a mask wider than the owning group's entry: lost,
// the group would gain write access behind unchanged-looking mode bits.
TEST_P(FaultMatrix, AclOfReplacedTargetKept) {
  KV_SKIP_ON_WINDOWS("POSIX ACLs");
#ifndef KV_TEST_HAVE_ACL
  GTEST_SKIP() << "built without libacl";
#else
  const Tool& tool = GetParam();
  Scene scene(tool);
  const std::string target = scene.dir() / tool.output_name;
  acl_t acl = acl_from_text("u::rw-,u:65534:rw-,g::r--,m::rw-,o::---");
  ASSERT_NE(acl, nullptr);
  int set = acl_set_file(target.c_str(), ACL_TYPE_ACCESS, acl);
  acl_free(acl);
  if (set != 0) GTEST_SKIP() << "no ACLs on this file system";
  const std::string before = AclText(target);
  const mode_t mode = ModeOf(target);
  RunResult run = scene.Run(tool.input_name, tool.output_name);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(ReadFile(target), kOldBytes);
  EXPECT_EQ(AclText(target), before);
  EXPECT_EQ(ModeOf(target), mode);
#endif
}

// The named user replaces the file through its ACL entry: the new file is
// that user's, in that user's group, which the old file gave nothing.
TEST_P(FaultMatrix, AclUserReplacingTargetGivesItsGroupNothing) {
  KV_SKIP_ON_WINDOWS("POSIX ACLs and users");
#ifndef KV_TEST_HAVE_ACL
  GTEST_SKIP() << "built without libacl";
#else
  const Tool& tool = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "needs root to run as a named user of the ACL";
  Scene scene(tool);
  const std::string target = scene.dir() / tool.output_name;
  ::chmod(target.c_str(), 0660);
  acl_t acl = acl_from_text("u::rw-,u:65534:rw-,g::rw-,m::rw-,o::---");
  ASSERT_NE(acl, nullptr);
  int set = acl_set_file(target.c_str(), ACL_TYPE_ACCESS, acl);
  acl_free(acl);
  if (set != 0) GTEST_SKIP() << "no ACLs on this file system";
  RunOptions options;
  options.as_nobody = true;
  RunResult run = scene.Run(tool.input_name, tool.output_name, options);
  EXPECT_EQ(run.status, 0) << run.out;
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_mode & 077, 0u);  // neither nobody's group nor others
  EXPECT_EQ(AclText(target), "user::rw-\ngroup::---\nother::---\n");
#endif
}

#ifdef KV_TEST_HAVE_ACL
// Gives `dir` the default ACL `text`; false where the file system has none.
bool SetDefaultAcl(const std::string& dir, const char* text) {
  acl_t acl = acl_from_text(text);
  if (acl == nullptr) return false;
  const bool set = acl_set_file(dir.c_str(), ACL_TYPE_DEFAULT, acl) == 0;
  acl_free(acl);
  return set;
}
#endif

// In a directory with a default ACL, a new output gets what any file made
// there gets (that ACL, the umask not applied), and a replaced one keeps its
// own bits and ACL without the named entries the directory hands out.
TEST_P(FaultMatrix, DirectoryDefaultAclNeverWidened) {
  KV_SKIP_ON_WINDOWS("POSIX ACLs");
#ifndef KV_TEST_HAVE_ACL
  GTEST_SKIP() << "built without libacl";
#else
  const Tool& tool = GetParam();
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    Scene scene(tool);
    const std::string out_dir = scene.dir() / "out";
    ASSERT_EQ(::mkdir(out_dir.c_str(), 0755), 0);
    const std::string target = out_dir + "/" + tool.output_name;
    if (replacing) WriteFile(target, kOldBytes, 0640);
    if (!SetDefaultAcl(out_dir, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---")) {
      GTEST_SKIP() << "no ACLs on this file system";
    }
    const std::string made = out_dir + "/made";
    const mode_t old_mask = ::umask(022);
    const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ::umask(old_mask);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string expected_acl = AclText(replacing ? target : made);
    const mode_t expected_mode = ModeOf(replacing ? target : made);
    RunOptions options;
    options.umask_value = 022;
    RunResult run = tool.names_output
                        ? scene.Run(tool.input_name, "out/" + tool.output_name, options)
                        : scene.Run("../" + tool.input_name, "", options, out_dir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(ReadFile(target), kOldBytes);
    EXPECT_EQ(AclText(target), expected_acl);
    EXPECT_EQ(ModeOf(target), expected_mode);
  }
#endif
}

// Another user's link in a world-writable sticky directory is not followed,
// at the last hop or at a directory on the way; the directory owner's is.
TEST_P(FaultMatrix, PlantedSymbolicLinks) {
  KV_SKIP_ON_WINDOWS("symbolic links and users");
  const Tool& tool = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "needs root to plant another user's link";
  struct Case {
    const char* name;
    uid_t link_owner;
    bool through_directory;
    int status;  // 0: followed
  } cases[] = {
      {"another user's link", kNobody, false, RefusedStatus(tool, 5)},
      {"another user's directory link", kNobody, true, RefusedStatus(tool, 5)},
      {"the directory owner's link", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.through_directory && !tool.names_output) continue;
    Scene scene(tool);
    const std::string pub = scene.dir() / "pub";
    ASSERT_EQ(::mkdir(pub.c_str(), 0700), 0);
    ::chmod(pub.c_str(), 01777);
    ASSERT_EQ(::mkdir((scene.dir() / "private").c_str(), 0755), 0);
    const std::string victim = scene.dir() / ("private/" + tool.output_name);
    WriteFile(victim, kOldBytes);
    const std::string link = c.through_directory ? pub + "/sub" : pub + "/" + tool.output_name;
    const std::string link_text =
        c.through_directory ? "../private"s : "../private/" + tool.output_name;
    ASSERT_EQ(::symlink(link_text.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    const std::string output = c.through_directory ? "pub/sub/" : "pub/";
    RunResult run = tool.names_output ? scene.Run(tool.input_name, output + tool.output_name)
                                      : scene.Run("../" + tool.input_name, "", {}, pub);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_EQ(ReadFile(victim) == kOldBytes, c.status != 0);
    EXPECT_EQ(ListDirectory(pub).size(), 1u);
    EXPECT_EQ(ListDirectory(scene.dir() / "private").size(), 1u);
  }
}

#ifdef FS_IOC_SETFLAGS
// Sets inode flags (chattr); false where the file system or user cannot.
bool SetInodeFlags(const std::string& path, long flags) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  bool done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}
#endif

void BindSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Outputs refused when the run starts, not after converting everything.
TEST_P(FaultMatrix, RefusedAtOpen) {
  const Tool& tool = GetParam();
  struct Case {
    const char* name;
    int dos_error;
    bool needs_root;  // also: runs as uid 65534
    bool in_sticky;   // the target lies in a world-writable sticky directory
    std::function<bool(const std::string& target)> plant;  // false: not here
    long flags_to_clear = 0;
  };
  std::vector<Case> cases = {
      {"link loop", 3, false, false,
       [](const std::string& target) {
         const std::filesystem::path path(target);
         return ::symlink("loop2", target.c_str()) == 0 &&
                ::symlink(path.filename().c_str(), (path.parent_path() / "loop2").c_str()) == 0;
       }},
      {"socket", 5, false, false,
       [](const std::string& target) {
         BindSocket(target);
         return true;
       }},
      {"another user's file in a sticky directory", 5, true, true,
       [](const std::string& target) {
         WriteFile(target, kOldBytes, 0666);
         return ::chown(target.c_str(), 1, 1) == 0;
       }},
#ifdef FS_IOC_SETFLAGS
      {"append-only file", 5, true, false,
       [](const std::string& target) {
         WriteFile(target, kOldBytes, 0666);
         return SetInodeFlags(target, FS_APPEND_FL);
       },
       FS_APPEND_FL},
      {"immutable file", 5, true, false,
       [](const std::string& target) {
         WriteFile(target, kOldBytes, 0666);
         return SetInodeFlags(target, FS_IMMUTABLE_FL);
       },
       FS_IMMUTABLE_FL},
#endif
  };
  // Links, sockets, other users and inode flags are POSIX's.
  if (TargetIsWindows()) cases.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !IsRoot()) continue;
    Scene scene(tool);
    const std::string out_dir = scene.dir() / "out";
    ASSERT_EQ(::mkdir(out_dir.c_str(), 0777), 0);
    ::chmod(out_dir.c_str(), c.in_sticky ? 01777 : 0777);
    const std::string target = out_dir + "/" + tool.output_name;
    if (!c.plant(target)) {
      ::unlink(target.c_str());
      continue;  // the file system cannot make this case
    }
    const std::vector<std::string> before = ListDirectory(out_dir);
    const ino_t inode = InodeOf(target);
    RunOptions options;
    options.as_nobody = c.needs_root;
    RunResult run = tool.names_output
                        ? scene.Run(tool.input_name, "out/" + tool.output_name, options)
                        : scene.Run("../" + tool.input_name, "", options, out_dir);
    EXPECT_EQ(run.status, RefusedStatus(tool, c.dos_error)) << run.out;
    // Refused by the open, not by a late write or rename.
    const std::string refusal =
        tool.cannot_open == 2 ? "Can't open out/"s : " at "s + tool.create_at + ".";
    EXPECT_NE(run.out.find(refusal), std::string::npos) << run.out;
    EXPECT_EQ(ListDirectory(out_dir), before);
    EXPECT_EQ(InodeOf(target), inode);
#ifdef FS_IOC_SETFLAGS
    if (c.flags_to_clear != 0) SetInodeFlags(target, 0);  // so that it can be removed
#endif
  }
  if (!tool.names_output) return;
  Scene scene(tool);
  RunResult run = scene.Run(tool.input_name, "");
  // An empty name: no such file on POSIX, no such path on Windows.
  EXPECT_EQ(run.status, RefusedStatus(tool, MissingDirectoryError())) << run.out;
  scene.ExpectUntouched(scene.dir() / tool.output_name);
}

// A name that ends in "/" or "/." names a directory, whatever it leads to:
// refused as the system refuses to create it, before anything is converted,
// never taken for the file before the slash (which may be the input).
TEST_P(FaultMatrix, TrailingSlashNamesADirectory) {
  KV_SKIP_ON_WINDOWS("POSIX path resolution (Windows drops a trailing dot)");
  const Tool& tool = GetParam();
  if (!tool.names_output) GTEST_SKIP() << tool.name << " always writes to the working directory";
  constexpr int kIsADirectory = 5, kNotADirectory = 3;  // their DOS errors
  struct Case {
    std::string output;
    const char* reason;
    int dos_error;
  } cases[] = {
      {tool.output_name + "/", "Is a directory", kIsADirectory},
      {tool.input_name + "/", "Is a directory", kIsADirectory},
      {"./" + tool.input_name + "/.", "Not a directory", kNotADirectory},
      {"new/", "Is a directory", kIsADirectory},
      {"link", "Is a directory", kIsADirectory},       // a link to "<output>/"
      {"dotlink", "Not a directory", kNotADirectory},  // a link to "<input>/."
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    Scene scene(tool);
    ASSERT_EQ(::symlink((tool.output_name + "/").c_str(), (scene.dir() / "link").c_str()), 0);
    ASSERT_EQ(::symlink((tool.input_name + "/.").c_str(), (scene.dir() / "dotlink").c_str()), 0);
    const std::string input = ReadFile(scene.dir() / tool.input_name);
    const std::vector<std::string> before = scene.dir().List();
    RunResult run = scene.Run(tool.input_name, c.output);
    EXPECT_EQ(run.status, RefusedStatus(tool, c.dos_error)) << run.out;
    const std::string refusal =
        tool.cannot_open == 2 ? "Can't open " + c.output : " at "s + tool.create_at + ".";
    EXPECT_NE(run.out.find(refusal), std::string::npos) << run.out;
    if (tool.cannot_open == 2) {
      EXPECT_EQ(run.err, "bookvert: " + c.output + ": " + c.reason + "\n");
    }
    EXPECT_TRUE(ReadFile(scene.dir() / tool.input_name) == input);
    EXPECT_EQ(ReadFile(scene.dir() / tool.output_name), kOldBytes);
    EXPECT_EQ(scene.dir().List(), before);
  }
}

// The longest absolute paths the system takes (4095 bytes) are outputs like
// any other, although the temporary file's name is longer than the target's.
TEST_P(FaultMatrix, LongestAbsolutePaths) {
  KV_SKIP_ON_WINDOWS("the POSIX path limit (4095 bytes)");
  const Tool& tool = GetParam();
  if (!tool.names_output) GTEST_SKIP() << tool.name << " always writes to the working directory";
  const Reference reference = ReferenceRun(tool);
  for (std::size_t length : {4088u, 4095u}) {
    SCOPED_TRACE(length);
    Scene scene(tool);
    std::string dir = scene.dir().path();
    while (dir.size() + 1 + 200 + 1 + 21 <= length) {
      dir += "/" + std::string(200, 'd');
      ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    }
    const std::string target = dir + "/" + std::string(length - dir.size() - 1, 'n');
    ASSERT_EQ(target.size(), length);
    RunResult run = scene.Run(tool.input_name, target);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(ReadFile(target) == reference.output);
    EXPECT_EQ(ListDirectory(dir).size(), 1u);
  }
}

// A file system of 64 KB mounted for the test's lifetime, where the system
// lets the test mount one (as root, mostly).
class TinyFileSystem {
 public:
  explicit TinyFileSystem(const std::string& path) : path_(path) {
    mounted_ = ::mkdir(path.c_str(), 0777) == 0 &&
               ::mount("kv-tiny", path.c_str(), "tmpfs", 0, "size=64k,mode=1777") == 0;
  }
  ~TinyFileSystem() {
    if (mounted_) ::umount(path_.c_str());
  }
  TinyFileSystem(const TinyFileSystem&) = delete;
  TinyFileSystem& operator=(const TinyFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A device or the program's own stream is spooled; the spool needs no
// usable $TMPDIR.
TEST_P(FaultMatrix, DeviceTargetWithoutUsableTmpdir) {
  KV_SKIP_ON_WINDOWS("TMPDIR (Windows spools in the directory of TMP or TEMP)");
  const Tool& tool = GetParam();
  if (!tool.names_output) GTEST_SKIP() << tool.name << " always writes to the working directory";
  const Reference reference = ReferenceRun(tool);
  Scene scene(tool);
  const std::string unwritable = scene.dir() / "unwritable";
  ASSERT_EQ(::mkdir(unwritable.c_str(), 0555), 0);
  const TinyFileSystem full(scene.dir() / "full");
  // What TMPDIR holds; nullopt: unset.
  std::vector<std::optional<std::string>> tmpdirs = {std::nullopt, "/nonexistent/kv-tmp",
                                                     scene.dir() / tool.input_name, unwritable};
  if (full.mounted()) tmpdirs.emplace_back(scene.dir() / "full");
  for (const auto& tmpdir : tmpdirs) {
    for (const std::string output : {"/dev/null", "/dev/stdout"}) {
      SCOPED_TRACE(tmpdir.value_or("unset") + " " + output);
      RunOptions options;
      if (tmpdir) {
        options.env["TMPDIR"] = *tmpdir;
      } else {
        options.unset_env = {"TMPDIR"};
      }
      options.as_nobody = tmpdir == unwritable;
      RunResult run = scene.Run(tool.input_name, output, options);
      EXPECT_EQ(run.status, 0) << run.out;
      if (output == "/dev/stdout") {
        EXPECT_NE(run.out.find(reference.output), std::string::npos);
      }
      EXPECT_EQ(ListDirectory(unwritable).size(), 0u);
    }
  }
}

// Mapforge names its output itself; an input of that name (or a link or hard
// link to it) would be replaced by its own table.
TEST(FaultMatrixMapforge, OwnInputAsOutput) {
  const std::string banner =
      "\r\nWindows XLAT file to Korvane XLT file Converter\r\nVersion 1.0\r\n\r\n";
  const std::string xlat = ReadFile(KV_SOURCE_DIR "/examples/xlat866.bin");
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> plant;
    const char* input;
  } cases[] = {
      {"the input's own name", [&](const TempDir& dir) { WriteFile(dir / "win866.xlt", xlat); },
       "win866.xlt"},
      {"a link to the input",
       [&](const TempDir& dir) {
         WriteFile(dir / "xlat866.bin", xlat);
         ASSERT_EQ(::symlink("xlat866.bin", (dir / "win866.xlt").c_str()), 0);
       },
       "xlat866.bin"},
      {"a hard link to the input",
       [&](const TempDir& dir) {
         WriteFile(dir / "xlat866.bin", xlat);
         ASSERT_EQ(::link((dir / "xlat866.bin").c_str(), (dir / "win866.xlt").c_str()), 0);
       },
       "xlat866.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.plant(dir);
    const std::vector<std::string> before = dir.List();
    RunOptions options;
    options.cwd = dir.path();
    RunResult run = RunProgram(ProgramPath("KV_MAPFORGE", KV_MAPFORGE), {c.input}, options);
    EXPECT_EQ(run.out, banner + "Input and output are the same file: win866.xlt\r\n\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(ReadFile(dir / "win866.xlt") == xlat);
    EXPECT_EQ(dir.List(), before);
  }
}

}  // namespace
}  // namespace kv::test
