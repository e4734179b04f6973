/*
 * Edits a phone book by way of its listing: EditSession reads the book and records its state,
 * writes the listing into a scratch file, and runs the user's editor on it until the listing
 * passes its check or the user chooses. The book is then read again, and the session compiles the
 * listing into the output opened at the start only if the book has not changed meanwhile. Every
 * path that ends without saving returns an exit status and prints its reason. When a save fails,
 * the edited listing is kept and its place is named.
 */
#include "phonebook/bookvert_edit.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/hash/sha1.h"
#include "common/io/dos_text.h"
#include "common/io/input_file.h"
#include "common/output/safe_output.h"
#include "common/output/scratch_file.h"
#include "common/platform/editor.h"
#include "common/platform/platform.h"
#include "common/program/diagnostics.h"
#include "phonebook/bookvert_report.h"
#include "phonebook/bookvert_run.h"
#include "phonebook/compile.h"
#include "phonebook/edit_listing.h"
#include "phonebook/kept_directories.h"
#include "phonebook/listing_charset.h"

namespace kv::phonebook {
namespace {

constexpr std::string_view kDefaultPhonebook = "kv.phn";
// A phone book without directories: what a missing book is edited as.
constexpr char kEmptyBookBytes[] = "\xD3\x14\x00\x00\x0A\x00\x0A\x00\x01";
// The length drops only the terminating NUL of the literal; building the view with an explicit
// length keeps the zero bytes inside the table.
constexpr std::string_view kEmptyBook(kEmptyBookBytes, sizeof kEmptyBookBytes - 1);

// The phone book as it was read, to tell whether another program changed it
// while the editor was open.
struct BookState {
  // A missing book keeps every field at its default, so two reads of a missing book compare equal.
  bool exists = false;
  std::uint64_t size = 0;
  std::filesystem::file_time_type modified{};
  // The hash catches a change that leaves both the size and the time the same.
  Sha1Digest hash{};

  bool operator==(const BookState& other) const {
    return exists == other.exists && size == other.size && modified == other.modified &&
           hash == other.hash;
  }
};

// Reads the whole file `name` into `bytes`. Returns 0 or an errno.
int ReadWhole(const std::string& name, std::string& bytes) {
  InputFile file;
  if (int error = file.Open(name)) return error;
  bytes.clear();
  return ReadAll(file, bytes);
}

// The state of the book `name`, and its bytes. Returns 0 (a missing book is
// one that does not exist) or an errno.
int ReadBook(const std::string& name, BookState& state, std::string& bytes) {
  state = BookState();
  bytes.clear();
  const int error = ReadWhole(name, bytes);
  // ENOENT counts as success with exists left false, so a book that is not there yet can still be
  // edited and created.
  if (error == ENOENT) return 0;
  if (error != 0) return error;
  std::error_code failed;
  state.exists = true;
  state.size = bytes.size();
  // The error_code form keeps a failure of the time lookup from being an error here; the size and
  // hash are still compared.
  state.modified = std::filesystem::last_write_time(name, failed);
  state.hash = Sha1Of(bytes);
  return 0;
}

enum class Answer { kEdit, kQuit, kSave };

// Asks on the terminal what to do about the problems listed.
Answer Ask(bool can_save) {
  Console prompt(STDERR_FILENO);
  // An answer that is empty or unknown asks again, and so does 's' when saving is not offered.
  while (true) {
    prompt.Write(can_save ? "(e)dit again, (q)uit without saving, (s)ave anyway? "
                          : "(e)dit again, (q)uit without saving? ");
    (void)prompt.Flush();
    const std::optional<std::string> answer = ReadAnswer();
    // End of input on the terminal counts as quitting, after a newline that ends the prompt's
    // line.
    if (!answer) {
      prompt.Write("\n");
      return Answer::kQuit;
    }
    // Leading blanks are skipped and only the first character counts, folded to lower case: "
    // Save" reads as 's'.
    const std::size_t first = answer->find_first_not_of(" \t");
    const char choice =
        first == std::string::npos
            ? '\0'
            : static_cast<char>(std::tolower(static_cast<unsigned char>((*answer)[first])));
    if (choice == 'e') return Answer::kEdit;
    if (choice == 'q') return Answer::kQuit;
    if (choice == 's' && can_save) return Answer::kSave;
  }
}

// Runs the editor on the listing; false (message printed) when it failed.
bool Edit(const std::string& command, const ScratchFile& listing, Console& console) {
  (void)console.Flush();
  const EditorRun run = RunEditor(command, listing.path());
  switch (run.kind) {
    case EditorRun::Kind::kExited:
      if (run.value == 0) return true;
      PrintMessage(kCommand, "the editor (" + command + ") ended with status " +
                                 std::to_string(run.value) + ": nothing is saved");
      return false;
    case EditorRun::Kind::kSignalled:
      PrintMessage(kCommand, "the editor (" + command + ") was ended by signal " +
                                 std::to_string(run.value) + ": nothing is saved");
      return false;
    case EditorRun::Kind::kNotStarted:
      PrintMessage(kCommand, "the editor (" + command + ") cannot be started: " +
                                 ErrorText(run.value) + "; nothing is saved");
      return false;
  }
  // This is reached only for a kind outside the cases above, and it is treated as a failure.
  return false;
}

// One edit: the state and bytes of the book, its listing, and the files.
class EditSession {
 public:
  EditSession(const Options& options, Console& console, const NameDisplay& names,
              const NameDisplay& messages, const ProgramId& program)
      : options_(options),
        console_(console),
        text_(console),
        names_(names),
        messages_(messages),
        program_(program),
        name_(options.input.empty() ? std::string(kDefaultPhonebook) : options.input) {}

  int Run() {
    text_.Line("Editing " + DisplayName(name_, console_.fd()) + " ");
    // A nonzero status from Prepare has already printed its message.
    if (int status = Prepare()) return status;
    const std::string command = EditorCommand();
    if (command.empty()) {
      (void)console_.Flush();
      PrintMessage(kCommand, "no editor found: set VISUAL or EDITOR to the command of one");
      return kExitUsage;
    }
    std::string edited;
    while (true) {
      // The editor runs again on the same scratch file, so each pass starts from the user's last
      // edit.
      if (!Edit(command, listing_, console_)) return kExitUsage;
      if (int error = ReadWhole(listing_.path(), edited)) {
        PrintReason(kCommand, DisplayName(listing_.path(), STDERR_FILENO), error);
        return kExitCantOpen;
      }
      // A listing that is byte for byte the one written leaves the book untouched, even if it was
      // saved in the editor.
      if (edited == original_) {
        text_.Line(DisplayName(name_, console_.fd()) + ": no changes");
        return kExitOk;
      }
      const Findings findings =
          CheckEdited(edited, options_, charset_, DisplayName(listing_.path(), STDERR_FILENO),
                      messages_, *kept_);
      // A check with nothing to say goes straight to saving.
      if (findings.lines.empty()) break;
      (void)console_.Flush();
      for (const std::string& line : findings.lines) PrintMessage(kCommand, line);
      // Without a terminal to ask on, warnings alone still save, but any error ends the run
      // unsaved.
      if (!IsConsole(STDIN_FILENO)) {
        if (findings.errors == 0) break;
        PrintMessage(kCommand,
                     "the listing has errors, and standard input is no terminal to "
                     "ask on: nothing is saved");
        return kExitBadInput;
      }
      // Saving is offered only when there are no errors, so "save anyway" can override warnings
      // alone.
      const Answer answer = Ask(findings.errors == 0);
      if (answer == Answer::kSave) break;
      if (answer == Answer::kQuit) {
        PrintMessage(kCommand, "nothing is saved");
        return kExitUsage;
      }
    }
    return Save(edited);
  }

 private:
  // Reads the book, writes its listing, and opens the output: returns 0
  // or the exit status (message printed).
  int Prepare() {
    // A device or a FIFO could wait for ever, and has no bytes to keep.
    std::error_code failed;
    // The error_code form lets a missing name fall through to ReadBook, which treats it as a new
    // book.
    const std::filesystem::file_status status = std::filesystem::status(name_, failed);
    if (!failed && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
      text_.Write("Can't open " + DisplayName(name_, console_.fd()));
      (void)console_.Flush();
      PrintProblem(kCommand, name_, "not a file: --edit replaces a phone book file");
      return kExitCantOpen;
    }
    if (int error = ReadBook(name_, state_, book_)) return CantOpen(console_, name_, error);
    // A missing book is edited as one with no directories, so its listing has no entries to start
    // from.
    if (!state_.exists) book_ = std::string(kEmptyBook);
    charset_ = EditCharset(options_.charset);
    if (std::string problem = ListingForEdit(book_, charset_, program_, original_);
        !problem.empty()) {
      text_.Line(problem);
      return kExitBadInput;
    }
    // Built from the book as read, so that CheckEdited and CompileEdited both see the same
    // protected directories.
    kept_ = std::make_unique<ProtectedDirectories>(book_);
    // Opened now, so that a book that cannot be replaced is said before
    // any editing.
    if (int error = output_.Open(name_)) return CantOpen(console_, name_, error);
    // With no backup option given, simple mode is used with the unasked suffix.
    output_.SetBackup(BackupFor(), "");
    // The scratch listing starts with original_, the bytes that Run later compares against to
    // detect no changes.
    if (int error = listing_.Create("bookvert-", ".lst", original_)) {
      text_.Line("Can't create a listing in " +
                 DisplayName(ScratchFile::Directory(), console_.fd()));
      (void)console_.Flush();
      PrintReason(kCommand, ScratchFile::Directory(), error);
      return kExitCantOpen;
    }
    return 0;
  }

  BackupPolicy BackupFor() const {
    if (options_.backup.given) return options_.backup.policy;
    // When the user asked for nothing, the suffix given for that case is used in simple mode.
    return {BackupMode::kSimple, options_.backup.unasked_suffix};
  }

  // The listing is kept for the user: says where.
  void KeepListing(const std::string& why) {
    const std::string kept = DisplayName(listing_.path(), STDERR_FILENO);
    // Keep is called before the message, so the path it names is one that stays on disk.
    listing_.Keep();
    (void)console_.Flush();
    PrintMessage(kCommand, why + "; the edited listing is kept in " + kept);
  }

  int Save(const std::string& edited) {
    BookState now;
    std::string ignored;
    // A failed read counts as a change too: either way the book on disk may no longer be the one
    // the listing came from.
    if (ReadBook(name_, now, ignored) != 0 || !(now == state_)) {
      KeepListing(DisplayName(name_, STDERR_FILENO) +
                  " was changed by another program while it was edited: nothing is saved");
      return kExitUsage;
    }
    text_.Line("Saving " + DisplayName(name_, console_.fd()) + " ");
    const CompileResult result = CompileEdited(edited, charset_, output_, console_, names_, *kept_);
    if (result.status != CompileResult::Status::kOk) {  // the check let it pass: never
      text_.Line(result.status == CompileResult::Status::kBadListing
                     ? CompileErrorText(result)
                     : "Error reading " + DisplayName(listing_.path(), console_.fd()));
      KeepListing("nothing is saved");
      return kExitBadInput;
    }
    (void)console_.Flush();
    // Only after Commit succeeds is the book replaced; when it fails, the listing is kept so no
    // edit is lost.
    if (int error = output_.Commit()) {
      text_.Line("Error writing " + DisplayName(name_, console_.fd()));
      (void)console_.Flush();
      PrintReason(kCommand, output_.FailedName(name_), error);
      KeepListing("nothing is saved");
      return kExitWriteFailed;
    }
    text_.Line("End of compilation. Directories [" + std::to_string(result.directories) + "]");
    (void)console_.Flush();
    // These are protected directories of the old book that the edited listing did not take. They
    // are warned about only after the save succeeds.
    for (const KeptDirectory* gone : kept_->Untaken()) {
      PrintWarning(kCommand, LeftOutText(*gone, messages_, true));
    }
    return kExitOk;
  }

  const Options& options_;
  Console& console_;
  DosTextWriter text_;
  const NameDisplay& names_;
  const NameDisplay& messages_;
  const ProgramId& program_;
  const std::string name_;
  BookState state_;
  std::string book_;
  ListingCharset charset_;
  std::string original_;  // the listing as written, before any edit
  // Created in Prepare, once the book's bytes are known.
  std::unique_ptr<ProtectedDirectories> kept_;
  // Opened in Prepare before any editing, and committed only in Save.
  SafeOutputFile output_;
  ScratchFile listing_;
};

}  // namespace

int EditPhonebook(const Options& options, Console& console, const NameDisplay& names,
                  const NameDisplay& messages, const ProgramId& program) {
  return EditSession(options, console, names, messages, program).Run();
}

}  // namespace kv::phonebook
