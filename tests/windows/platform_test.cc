// Tests of the Windows platform layer in common/, run under Wine by
// `make test-windows` (the Windows build has no GoogleTest: a failed check
// prints its line and the test ends with status 1). What the black-box tests
// cannot reach from Linux: the DOS numbers of Windows error codes, one file
// under Windows' other names, attributes, and files held open elsewhere.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/charset/charset.h"
#include "common/io/input_file.h"
#include "common/output/safe_output.h"
#include "common/platform/windows_support.h"
#include "common/program/runtime_error.h"

namespace kv {
namespace {

// Failed CHECKs across all the test functions; main turns the count into the exit status.
int g_failures = 0;

// Prints the file, the line and the condition's text, then goes on, so one run reports every
// failure. The do/while(false) keeps the macro one statement after an if.
#define CHECK(condition)                                                        \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::printf("%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #condition); \
      ++g_failures;                                                             \
    }                                                                           \
  } while (false)

// A scratch directory in the current one, removed with its files at the end.
class ScratchDir {
 public:
  // Named after the process id, so that two runs at once do not share a directory.
  ScratchDir() {
    path_ = "kvwin." + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryW(windows::Widen(path_).c_str(), nullptr);
  }
  // Attributes are reset before each delete, since a read-only file, as ReadOnlyAttributeRefused
  // leaves one, cannot be deleted; the directory goes last, once it is empty.
  ~ScratchDir() {
    for (const std::string& name : created_) {
      const std::wstring wide = windows::Widen(path_ + "\\" + name);
      ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(wide.c_str());
    }
    ::RemoveDirectoryW(windows::Widen(path_).c_str());
  }
  // A copy would make two destructors remove the same files and directory.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Writes `bytes` to a new file, replacing any file of that name, and registers it through Name
  // for removal at the end.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = Name(name);
    const HANDLE file = ::CreateFileW(windows::Widen(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    ::CloseHandle(file);
    return path;
  }
  // The path of `name` in the directory, to be removed at the end.
  std::string Name(const std::string& name) {
    // Registered before anything is created, so the destructor removes whatever was made under
    // this name.
    created_.push_back(name);
    return path_ + "\\" + name;
  }
  // Names of everything in the directory but . and ..; tests check for a size of 1 to show that no
  // temporary file is left beside the target.
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileW(windows::Widen(path_ + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = windows::Narrow(entry.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
  }

 private:
  std::string path_;
  std::vector<std::string> created_;
};

// Reads in 256-byte pieces until Read returns 0 or less; a file that cannot be opened reads as
// "<cannot open>", which no test expects as contents.
std::string Contents(const std::string& path) {
  InputFile input;
  if (input.Open(path) != 0) return "<cannot open>";
  std::string bytes;
  std::uint8_t buffer[256];
  for (std::ptrdiff_t got; (got = input.Read(buffer, sizeof buffer)) > 0;) {
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
  }
  return bytes;
}

// Replaces `target` through SafeOutputFile: a nonzero error from Open is returned at once,
// otherwise the outcome is Commit's result.
int Replace(const std::string& target, const std::string& bytes) {
  SafeOutputFile output;
  if (int error = output.Open(target)) return error;
  output.Write(bytes);
  return output.Commit();
}

// Each Windows error goes through ErrnoOf and then DosErrorNumber. ERROR_CRC appears twice because
// the operation decides the number: 100 on a read, 101 on a write.
void DosNumbersOfWindowsErrors() {
  struct Case {
    DWORD windows_error;
    FileOperation operation;
    int dos_error;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, FileOperation::kRead, 2},
      {ERROR_PATH_NOT_FOUND, FileOperation::kWrite, 3},
      {ERROR_INVALID_NAME, FileOperation::kWrite, 3},
      {ERROR_INVALID_DRIVE, FileOperation::kRead, 3},
      {ERROR_TOO_MANY_OPEN_FILES, FileOperation::kRead, 4},
      {ERROR_ACCESS_DENIED, FileOperation::kWrite, 5},
      {ERROR_SHARING_VIOLATION, FileOperation::kWrite, 5},
      {ERROR_LOCK_VIOLATION, FileOperation::kRead, 5},
      {ERROR_WRITE_PROTECT, FileOperation::kWrite, 5},
      {ERROR_DISK_FULL, FileOperation::kWrite, 101},
      {ERROR_HANDLE_DISK_FULL, FileOperation::kWrite, 101},
      {ERROR_CRC, FileOperation::kRead, 100},
      {ERROR_CRC, FileOperation::kWrite, 101},
  };
  for (const Case& c : cases) {
    const int got = DosErrorNumber(windows::ErrnoOf(c.windows_error), c.operation);
    // Shows the number actually got, which the CHECK line below does not.
    if (got != c.dos_error) std::printf("Windows error %lu: DOS %d\n", c.windows_error, got);
    CHECK(got == c.dos_error);
  }
}

void OneFileUnderOtherNames() {
  ScratchDir dir;
  const std::string file = dir.File("LongTableName.xlt", "\x80\x41");
  const std::string link = dir.Name("hard.xlt");
  CHECK(::CreateHardLinkW(windows::Widen(link).c_str(), windows::Widen(file).c_str(), nullptr));
  CHECK(NameSameFile(file, link));
  std::string upper = file;
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  CHECK(NameSameFile(file, upper));
  CHECK(NameSameFile(file, ".\\" + file));
  wchar_t short_name[MAX_PATH];
  // GetShortPathNameW returns 0 when it gives no short name, and then this check is skipped.
  if (::GetShortPathNameW(windows::Widen(file).c_str(), short_name, MAX_PATH) != 0) {
    CHECK(NameSameFile(file, windows::Narrow(short_name)));
  }
  CHECK(!NameSameFile(file, dir.File("other.xlt", "x")));
  CHECK(!NameSameFile(file, "NUL"));
}

void ReadOnlyAttributeRefused() {
  ScratchDir dir;
  const std::string target = dir.File("readonly.xlt", "old");
  ::SetFileAttributesW(windows::Widen(target).c_str(), FILE_ATTRIBUTE_READONLY);
  SafeOutputFile output;
  // A read-only target is refused at Open with EACCES; its old contents stay and no second file
  // appears.
  CHECK(output.Open(target) == EACCES);
  CHECK(Contents(target) == "old");
  CHECK(dir.List().size() == 1);
}

void ReplacementKeepsAttributes() {
  ScratchDir dir;
  const std::string target = dir.File("hidden.lst", "old");
  const std::wstring wide = windows::Widen(target);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
  CHECK(Replace(target, "new") == 0);
  CHECK(Contents(target) == "new");
  // The replacement must carry over the hidden attribute of the file it replaces.
  CHECK((::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0);
  CHECK(dir.List().size() == 1);
}

// A target another program holds open without sharing: refused with
// "access denied", the target as it was, no temporary file left.
void TargetHeldOpenElsewhere() {
  ScratchDir dir;
  const std::string target = dir.File("held.xlt", "old");
  // A share mode of 0 holds the file against any other open; the replacement's failure must map to
  // DOS 5 on a write.
  const HANDLE held = ::CreateFileW(windows::Widen(target).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(held != INVALID_HANDLE_VALUE);
  const int error = Replace(target, "new");
  CHECK(DosErrorNumber(error, FileOperation::kWrite) == 5);
  ::CloseHandle(held);
  CHECK(Contents(target) == "old");
  CHECK(dir.List().size() == 1);
}

void NulTakesEverything() {
  // Both names are expected to take any amount of output and commit with 0.
  CHECK(Replace("NUL", std::string(100000, 'x')) == 0);
  CHECK(Replace("nul.txt", "x") == 0);
}

// Names beyond MAX_PATH characters, the temporary file's name included
// (Windows refuses them in the plain form; Wine takes them either way).
void LongNames() {
  ScratchDir dir;
  // The 240 n's plus ".lst" and the scratch directory stay under MAX_PATH as a relative name; with
  // the current directory in front, and in the temporary file's longer name, the path goes past
  // it.
  const std::string target = dir.File(std::string(240, 'n') + ".lst", "old");
  CHECK(target.size() < MAX_PATH);
  CHECK(Replace(target, "new") == 0);
  CHECK(Contents(target) == "new");
  CHECK(dir.List().size() == 1);
}

void MissingDirectoryIsPathNotFound() {
  SafeOutputFile output;
  // A missing directory on a write maps to DOS 3, path not found; a missing file on a read maps to
  // DOS 2.
  const int error = output.Open("no-such-dir\\out.xlt");
  CHECK(DosErrorNumber(error, FileOperation::kWrite) == 3);
  InputFile input;
  CHECK(DosErrorNumber(input.Open("no-such-file.xlt"), FileOperation::kRead) == 2);
}

// The character-set conversion behind --charset and --codepage.
void CharacterSets() {
  // An unknown set name and an unknown code page both give nullptr.
  CHECK(OpenToCodePage("NO-SUCH-SET", 866) == nullptr);
  CHECK(OpenToCodePage("UTF-8", 99999) == nullptr);
  for (const char* name : {"KOI8-R", "cp1251", "1251", "IBM437", "windows-1251", "ISO-8859-5"}) {
    // Names the set that has no converter, which the CHECK text alone does not show.
    if (OpenToCodePage(name, 866) == nullptr) std::printf("no converter for %s\n", name);
    CHECK(OpenToCodePage(name, 866) != nullptr);
  }
  auto to866 = OpenToCodePage("UTF-8", 866);
  auto from866 = OpenFromCodePage(866, "utf8");
  CHECK(to866 != nullptr && from866 != nullptr);
  // Returns early so that the Convert calls below never go through a null converter.
  if (to866 == nullptr || from866 == nullptr) return;
  // Each case gives the input and whether it ends the input, then expects bytes used, output, and
  // the problem found. With "a\xd0" not at the end, 1 byte is used and nothing is reported, since
  // the lead byte waits for more; at the end the same byte is invalid. With "a€b", conversion
  // stops after "a", and the euro is reported as unmappable with code point 0x20AC.
  struct Case {
    std::string in;
    bool at_end;
    std::size_t used;
    std::string out;
    CharsetProblem::Kind problem;
    std::string problem_bytes;
    char32_t code_point;
  } cases[] = {
      {"\xd0\x9f\xd1\x80\xd0\xb8", true, 6, "\x8f\xe0\xa8", CharsetProblem::Kind::kNone, "", 0},
      {"a\xe2\x82\xac"
       "b",
       true, 1, "a", CharsetProblem::Kind::kUnmappable, "\xe2\x82\xac", 0x20AC},
      {"ab\xff"
       "c",
       true, 2, "ab", CharsetProblem::Kind::kInvalid, "\xff", 0},
      {"a\xd0", false, 1, "a", CharsetProblem::Kind::kNone, "", 0},
      {"a\xd0", true, 1, "a", CharsetProblem::Kind::kInvalid, "\xd0", 0},
  };
  for (const Case& c : cases) {
    std::string out;
    CharsetProblem problem;
    const std::size_t used = to866->Convert(c.in, c.at_end, out, problem);
    CHECK(used == c.used);
    CHECK(out == c.out);
    CHECK(problem.kind == c.problem);
    CHECK(problem.bytes == c.problem_bytes);
    CHECK(problem.code_point == c.code_point);
  }
  std::string back;
  CharsetProblem problem;
  // Converting the three cp866 bytes back must give the first case's UTF-8 again.
  CHECK(from866->Convert("\x8f\xe0\xa8", true, back, problem) == 3);
  CHECK(back == "\xd0\x9f\xd1\x80\xd0\xb8");
}

}  // namespace
}  // namespace kv

// Runs every test in turn without stopping at a failure; the exit status is 1 when any CHECK
// failed.
int main() {
  kv::CharacterSets();
  kv::DosNumbersOfWindowsErrors();
  kv::OneFileUnderOtherNames();
  kv::ReadOnlyAttributeRefused();
  kv::ReplacementKeepsAttributes();
  kv::TargetHeldOpenElsewhere();
  kv::NulTakesEverything();
  kv::LongNames();
  kv::MissingDirectoryIsPathNotFound();
  std::printf("windows platform test: %s\n", kv::g_failures == 0 ? "ok" : "FAILED");
  return kv::g_failures == 0 ? 0 : 1;
}
