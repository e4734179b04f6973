// Black-box tests of bookvert --edit. The editor is a shell script set in
// EDITOR that changes the listing as a user would (sed, a counter file for
// a second round); the questions are answered on a pseudo-terminal. The
// scratch listings go to a directory of the test's own (TMPDIR), which must
// be empty again after every run that does not keep one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/bookvert_cli.h"
#include "tests/phonebook_fixtures.h"

namespace kv::test {
namespace {

// Two directories: Work, holding Bob (T 123), and the password-protected
// Safe, whose entry collection is written otherwise than a compile writes
// one (limit 30, delta 7, no Sub-Dir entry), so that only a copy of its
// bytes gives them back.
std::string TwoDirectoryBook(std::string_view bob_t_field = "123") {
  return Hex("D3 14 02 00 0A 00 0A 00"   // file header: 2 directories
             "8A 20 04 'Work' 00 00 00"  // Work: name, field 1, field 2, no password
             "D3 14 02 00 0A 00 0A 00"   // its entries: 2
             "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00") +  // Sub-Dir entry
         Hex("A2 1C 03") +
         std::string(bob_t_field) +               // Bob: T field,
         Hex("03 'Bob' 00 00"                     // name, fields
             "01"                                 // flag byte
             "8A 20 04 'Safe' 01 'x' 00 02 'pw'"  // Safe: field 1 "x", password "pw"
             "D3 14 01 00 1E 00 07 00"            // its entries: 1, limit 30, delta 7
             "A2 1C 02 '42' 05 'Alice' 00 00"     // Alice
             "01"                                 // flag byte
             "01");                               // flag byte of the file
}

// TwoDirectoryBook() without Safe.
std::string WorkOnlyBook(std::string_view bob_t_field) {
  return Hex("D3 14 01 00 0A 00 0A 00"
             "8A 20 04 'Work' 00 00 00"
             "D3 14 02 00 0A 00 0A 00"
             "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00") +
         Hex("A2 1C 03") + std::string(bob_t_field) + Hex("03 'Bob' 00 00 01 01");
}

// The listing that --edit writes for TwoDirectoryBook() in a UTF-8 locale.
std::string TwoDirectoryListing() {
  return DosLines({
      "; *** Korvane Phonebook ***",
      "; decompiled by Bookvert v1.1 ",
      "; charset: UTF-8",
      "",
      kSeparator,
      "D: Work",
      kSeparator,
      "",
      "; <Sub-Dir entry>",
      "",
      "N: Bob",
      "T: 123",
      "",
      "",
      kSeparator,
      "D: Safe",  // line 16
      "1: x",
      kSeparator,
      "",
      "; [Password protected area - skipped]",
      "",
      "; [End of decompiled phonebook]",
  });
}

// The report of a run that saves one of the books above.
std::string SavedReport(std::string_view directories) {
  std::string report = kBookvertBanner + DosLines({"Editing kv.phn ", "Saving kv.phn "});
  report += directories;
  return report;
}

// Changes Bob's T field to 456.
constexpr std::string_view kEditBob = "sed -i 's/^T: 123/T: 456/' \"$1\"\n";
// A line that breaks the listing's rules (line 13 of the listing).
constexpr std::string_view kBreakListing = "sed -i 's/^T: 123/T: 123\\r\\nX: bad/' \"$1\"\n";

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KV_SKIP_ON_WINDOWS("an editor run through /bin/sh");
    ASSERT_EQ(::mkdir(scratch_.c_str(), 0700), 0);
  }

  // A shell script `name` in the test's directory holding `body`; returns
  // the command that runs it.
  std::string Script(const std::string& name, std::string_view body) {
    WriteFile(dir_ / name, "#!/bin/sh\n" + std::string(body), 0755);
    return dir_ / name;
  }

  RunOptions Options(const std::string& editor) const {
    RunOptions options;
    options.cwd = dir_.path();
    options.env["EDITOR"] = editor;
    options.env["TMPDIR"] = scratch_;
    options.env["LC_ALL"] = "C.UTF-8";
    options.unset_env = {"VISUAL", "VERSION_CONTROL", "SIMPLE_BACKUP_SUFFIX"};
    return options;
  }

  RunResult Edit(const std::string& editor, const std::vector<std::string>& args = {"--edit"}) {
    return RunProgram(BookvertPath(), args, Options(editor));
  }

  // A run on a terminal, standard input included, for the questions.
  Process EditOnTerminal(const std::string& editor) {
    RunOptions options = Options(editor);
    options.one_terminal = true;
    options.terminal_input = true;
    return Process(BookvertPath(), {"--edit"}, options);
  }

  std::string Book() const { return ReadFile(dir_ / "kv.phn"); }
  std::vector<std::string> Scratch() const { return ListDirectory(scratch_); }

  TempDir dir_;
  const std::string scratch_ = dir_ / "scratch dir";
};

constexpr int kWaitMs = 20000;

// Whether the child `pid` has ended (is a zombie, not yet waited for)
// within `timeout_ms`.
bool EndsWithin(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end != std::string::npos && stat.compare(name_end, 3, ") Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The listing unchanged: nothing written, no backup, status 0. The listing
// the editor gets is private (0600), in TMPDIR, in the locale's character
// set with its charset line.
TEST_F(EditTest, NoChangeWritesNothing) {
  WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
  const std::string editor =
      Script("look.sh", "cp \"$1\" seen.lst; stat -c %a \"$1\" > mode; dirname \"$1\" > where\n");
  const RunResult run = Edit(editor);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kBookvertBanner + DosLines({"Editing kv.phn ", "kv.phn: no changes"}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(dir_ / "seen.lst"), TwoDirectoryListing());
  EXPECT_EQ(ReadFile(dir_ / "mode"), "600\n");
  EXPECT_EQ(ReadFile(dir_ / "where"), scratch_ + "\n");
  EXPECT_EQ(Book(), TwoDirectoryBook());
  EXPECT_FALSE(Exists(dir_ / "kv.phn~"));
  EXPECT_TRUE(Scratch().empty());
}

// An edit of another directory: the protected directory comes back with
// its password and its entries byte for byte; the old book is the backup.
TEST_F(EditTest, ChangeSavedWithProtectedDirectoryKept) {
  WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
  const RunResult run = Edit(Script("edit.sh", kEditBob));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out,
      SavedReport(DosLines({">Work [2]", ">Safe [1]", "End of compilation. Directories [2]"})));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ToHex(Book()), ToHex(TwoDirectoryBook("456")));
  EXPECT_EQ(ReadFile(dir_ / "kv.phn~"), TwoDirectoryBook());
  EXPECT_TRUE(Scratch().empty());
}

// --backup words as elsewhere; none keeps none.
TEST_F(EditTest, BackupOptions) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> files;
  } cases[] = {
      {{"--edit", "--backup=none"}, {"edit.sh", "kv.phn", "scratch dir"}},
      {{"--edit", "--backup=numbered"}, {"edit.sh", "kv.phn", "kv.phn.~1~", "scratch dir"}},
      {{"--suffix=.old", "--edit"}, {"edit.sh", "kv.phn", "kv.phn.old", "scratch dir"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    for (const std::string& name : dir_.List()) {
      if (name != "scratch dir") ::unlink((dir_ / name).c_str());
    }
    WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
    const RunResult run = Edit(Script("edit.sh", kEditBob), c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir_.List(), c.files);
  }
}

// An error, then "e": the same file comes back with the edits kept, and a
// second edit that mends it is saved.
TEST_F(EditTest, ErrorThenEditAgainThenSaved) {
  WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
  const std::string editor =
      Script("edit.sh", std::string("if [ -e round1 ]; then\n") +
                            "  grep -q '^X: bad' \"$1\" || exit 9\n"
                            "  sed -i '/^X: bad/d' \"$1\"\n" +
                            std::string(kEditBob) + "else\n  " + std::string(kBreakListing) +
                            "  touch round1\nfi\n");
  Process run = EditOnTerminal(editor);
  ASSERT_TRUE(run.ReadOutUntil("(e)dit again, (q)uit without saving? ", kWaitMs));
  run.Type("e\n");
  const RunResult result = run.Wait();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find(":13:1: error: the line begins with 'X', but after a record's lines"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("End of compilation. Directories [2]"), std::string::npos);
  EXPECT_EQ(ToHex(Book()), ToHex(TwoDirectoryBook("456")));
  EXPECT_TRUE(Scratch().empty());
}

// An error, then "q": nothing saved, status 1.
TEST_F(EditTest, ErrorThenQuit) {
  WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
  Process run = EditOnTerminal(Script("edit.sh", kBreakListing));
  ASSERT_TRUE(run.ReadOutUntil("(e)dit again, (q)uit without saving? ", kWaitMs));
  run.Type("x\n");  // no answer: asked again
  run.Type("q\n");
  const RunResult result = run.Wait();
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.out.find("? (e)dit again, (q)uit without saving? "), std::string::npos);
  EXPECT_NE(result.out.find("bookvert: nothing is saved"), std::string::npos);
  EXPECT_EQ(Book(), TwoDirectoryBook());
  EXPECT_FALSE(Exists(dir_ / "kv.phn~"));
  EXPECT_TRUE(Scratch().empty());
}

// Without a terminal on standard input an error ends the run: status 3,
// every problem named FILE:LINE:COLUMN in the scratch listing.
TEST_F(EditTest, ErrorWithoutTerminal) {
  WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
  const std::string editor = Script("edit.sh", std::string(kBreakListing) + "echo \"$1\" > name\n");
  const RunResult run = Edit(editor);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, kBookvertBanner + DosLines({"Editing kv.phn "}));
  std::string listing = ReadFile(dir_ / "name");
  listing.pop_back();
  EXPECT_EQ(run.err,
            "bookvert: " + listing +
                ":13:1: error: the line begins with 'X', but after a record's lines only a "
                "directory (\"D:\") or an entry (\"N:\") may begin\n"
                "bookvert: the listing has errors, and standard input is no terminal to ask on: "
                "nothing is saved\n");
  EXPECT_EQ(Book(), TwoDirectoryBook());
  EXPECT_TRUE(Scratch().empty());
}

// An editor that fails, or none that starts: nothing saved, status 1.
TEST_F(EditTest, EditorFails) {
  WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
  const struct {
    std::string editor;
    std::string message;
  } cases[] = {
      {Script("fail.sh", std::string(kEditBob) + "exit 4\n"),
       "ended with status 4: nothing is saved"},
      {dir_ / "no such editor", "ended with status 127: nothing is saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editor);
    const RunResult run = Edit(c.editor);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Book(), TwoDirectoryBook());
    EXPECT_TRUE(Scratch().empty());
  }
}

// A protected directory left out of the listing is a warning: on a
// terminal the user may save anyway, and the run says it is deleted;
// without one, warnings alone are saved.
TEST_F(EditTest, ProtectedDirectoryDeleted) {
  const std::string editor =
      Script("edit.sh", std::string(kEditBob) + "sed -i '/^D: Safe/,/^; \\[Pass/d' \"$1\"\n");
  const std::string deleted =
      "bookvert: warning: the password-protected directory Safe is deleted, with its 1 entry\n";
  {
    WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
    Process run = EditOnTerminal(editor);
    ASSERT_TRUE(run.ReadOutUntil("(e)dit again, (q)uit without saving, (s)ave anyway? ", kWaitMs));
    run.Type("s\n");
    const RunResult result = run.Wait();
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("is not in the listing: saving deletes it"), std::string::npos);
    EXPECT_EQ(ToHex(Book()), ToHex(WorkOnlyBook("456")));
  }
  {
    WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
    const RunResult run = Edit(editor);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, SavedReport(DosLines({">Work [2]", "End of compilation. Directories [1]"})));
    EXPECT_NE(run.err.find(deleted), std::string::npos) << run.err;
    EXPECT_EQ(ToHex(Book()), ToHex(WorkOnlyBook("456")));
  }
  EXPECT_TRUE(Scratch().empty());
}

// A protected directory renamed in the listing is refused at its line;
// entries added to it likewise.
TEST_F(EditTest, ProtectedDirectoryRenamedOrFilled) {
  const struct {
    std::string edit;
    std::string error;
  } cases[] = {
      {"sed -i 's/^D: Safe/D: Vault/' \"$1\"\n",
       ":16:1: error: the line names a directory marked password-protected, but no protected "
       "directory of this name is left in the phone book"},
      {"sed -i 's/^; \\[Pass.*/&\\r\\nN: Eve\\r/' \"$1\"\n",
       ":21:1: error: the line opens an entry in a password-protected directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
    const RunResult run = Edit(Script("edit.sh", c.edit));
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(Book(), TwoDirectoryBook());
    EXPECT_TRUE(Scratch().empty());
  }
}

// Another program changes the book while the editor is open (its size, its
// modification time alone, its bytes alone): nothing is saved, status 1,
// and the edited listing is kept under the name printed.
TEST_F(EditTest, BookChangedBehindTheEditor) {
  const struct {
    const char* what;
    std::string change;
  } cases[] = {
      {"size", "printf x >> kv.phn\n"},
      {"time", "touch -d '2001-01-01' kv.phn\n"},
      {"bytes", "cp -p kv.phn old; sed -i 's/Alice/Alibi/' kv.phn; touch -r old kv.phn\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
    const RunResult run = Edit(Script("edit.sh", std::string(kEditBob) + c.change));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kBookvertBanner + DosLines({"Editing kv.phn "}));
    const std::string kept_in = "; the edited listing is kept in ";
    const std::size_t at = run.err.find(kept_in);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(0, at),
              "bookvert: kv.phn was changed by another program while it was edited: nothing is "
              "saved");
    const std::string kept =
        run.err.substr(at + kept_in.size(), run.err.size() - at - kept_in.size() - 1);
    EXPECT_EQ(kept.substr(0, scratch_.size() + 1), scratch_ + "/");
    EXPECT_NE(ReadFile(kept).find("T: 456"), std::string::npos);
    EXPECT_NE(Book(), TwoDirectoryBook("456"));
    EXPECT_FALSE(Exists(dir_ / "kv.phn~"));
    ::unlink(kept.c_str());
    EXPECT_TRUE(Scratch().empty());
  }
}

// SIGINT from the terminal while the editor runs reaches the editor, which
// it ends; SIGTERM to bookvert ends bookvert. Either way the book is as it
// was, and neither the scratch listing nor the book's temporary file stays.
TEST_F(EditTest, SignalsWhileTheEditorRuns) {
  const std::string editor =
      Script("wait.sh", std::string(kEditBob) + "touch started; exec sleep 60 <&- >&- 2>&-\n");
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
    ::unlink((dir_ / "started").c_str());
    Process run = EditOnTerminal(editor);
    for (int waited = 0; !Exists(dir_ / "started") && waited < kWaitMs; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(Exists(dir_ / "started"));
    ASSERT_EQ(Scratch().size(), 1u);
    if (signal_number == SIGINT) {
      run.SignalGroup(SIGINT);
    } else {
      run.Signal(SIGTERM);
    }
    // The editor's shell outlives a bookvert that SIGTERM ended, and holds
    // the terminal: it goes once bookvert has ended.
    EXPECT_TRUE(EndsWithin(run.pid(), kWaitMs));
    run.SignalGroup(SIGKILL);
    const RunResult result = run.Wait();
    if (signal_number == SIGINT) {
      EXPECT_EQ(result.status, 1) << result.out;
      EXPECT_NE(result.out.find("nothing is saved"), std::string::npos) << result.out;
    } else {
      EXPECT_EQ(result.signal, SIGTERM) << result.out;
    }
    EXPECT_EQ(Book(), TwoDirectoryBook());
    EXPECT_EQ(dir_.List(),
              (std::vector<std::string>{"kv.phn", "scratch dir", "started", "wait.sh"}));
    EXPECT_TRUE(Scratch().empty());
  }
}

// A missing book is edited as an empty one, and written new, with no
// backup.
TEST_F(EditTest, MissingBook) {
  const std::string editor = Script(
      "add.sh", "cp \"$1\" seen.lst\nprintf 'D: Home\\r\\nN: Ann\\r\\nT: 7\\r\\n' >> \"$1\"\n");
  const RunResult run = Edit(editor, {"--edit", "new.phn"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kBookvertBanner + DosLines({"Editing new.phn ", "Saving new.phn ", ">Home [2]",
                                                 "End of compilation. Directories [1]"}));
  EXPECT_EQ(ReadFile(dir_ / "seen.lst"),
            DosLines({"; *** Korvane Phonebook ***", "; decompiled by Bookvert v1.1 ",
                      "; charset: UTF-8", "", "; [End of decompiled phonebook]"}));
  EXPECT_EQ(ToHex(ReadFile(dir_ / "new.phn")),
            ToHex(Hex("D3 14 01 00 0A 00 0A 00"
                      "8A 20 04 'Home' 00 00 00"
                      "D3 14 02 00 0A 00 0A 00"
                      "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00"
                      "A2 1C 01 '7' 03 'Ann' 00 00"
                      "01 01")));
  EXPECT_EQ(dir_.List(),
            (std::vector<std::string>{"add.sh", "new.phn", "scratch dir", "seen.lst"}));
  EXPECT_TRUE(Scratch().empty());
}

// The editor command is run as the shell runs it: arguments, quotes and
// spaces in its name; the listing's name (spaces in TMPDIR) comes last, as
// one argument. VISUAL goes before EDITOR.
TEST_F(EditTest, EditorCommandWithArguments) {
  WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
  Script("my editor.sh",
         "[ \"$1\" = --flag ] && [ \"$2\" = 'two words' ] && [ $# = 3 ] || exit 7\n" +
             std::string(kEditBob).replace(kEditBob.find("$1"), 2, "$3"));
  RunOptions options = Options("false");
  options.env["VISUAL"] = "'" + (dir_ / "my editor.sh") + "' --flag \"two words\"";
  const RunResult run = RunProgram(BookvertPath(), {"--edit"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ToHex(Book()), ToHex(TwoDirectoryBook("456")));
  EXPECT_TRUE(Scratch().empty());
}

// The listing is in the locale's character set, or --charset's, or in an
// ASCII locale the book's own bytes; edited in it, the book's other texts
// come back byte for byte.
TEST_F(EditTest, ListingCharacterSets) {
  // A directory named "Отдел" in code page 866, holding Bob.
  const auto book = [](std::string_view t_field) {
    return Hex("D3 14 01 00 0A 00 0A 00"
               "8A 20 05 8E E2 A4 A5 AB 00 00 00"
               "D3 14 02 00 0A 00 0A 00"
               "A2 1C 01 ' ' 02 '..' 11 ' Return to Groups' 00") +
           Hex("A2 1C 03") + std::string(t_field) + Hex("03 'Bob' 00 00 01 01");
  };
  const struct {
    const char* locale;
    std::vector<std::string> args;
    std::string charset_line;  // "" for none
    std::string name;          // the directory's name in the listing
  } cases[] = {
      {"C.UTF-8", {"--edit"}, "; charset: UTF-8", Hex("D0 9E D1 82 D0 B4 D0 B5 D0 BB")},
      {"C.UTF-8", {"--edit", "--charset=KOI8-R"}, "; charset: KOI8-R", Hex("EF D4 C4 C5 CC")},
      {"C", {"--edit"}, "", Hex("8E E2 A4 A5 AB")},
  };
  const std::string editor = Script("edit.sh", "cp \"$1\" seen.lst\n" + std::string(kEditBob));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset_line);
    WriteFile(dir_ / "kv.phn", book("123"));
    RunOptions options = Options(editor);
    options.env["LC_ALL"] = c.locale;
    const RunResult run = RunProgram(BookvertPath(), c.args, options);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string seen = ReadFile(dir_ / "seen.lst");
    EXPECT_EQ(seen.find("; charset: ") != std::string::npos, !c.charset_line.empty());
    if (!c.charset_line.empty()) {
      EXPECT_NE(seen.find(c.charset_line + "\r\n"), std::string::npos);
    }
    EXPECT_NE(seen.find("D: " + c.name + "\r\n"), std::string::npos) << seen;
    EXPECT_EQ(ToHex(Book()), ToHex(book("456")));
  }
}

// A book that cannot be edited is said before the editor runs: one cut
// short (status 3), a directory, a read-only book, a FIFO (status 2).
TEST_F(EditTest, BookThatCannotBeEdited) {
  const std::string editor = Script("edit.sh", "touch ran\n");
  const std::string book = TwoDirectoryBook();
  const struct {
    const char* name;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"cut.phn", 3, "Error at byte 40: unexpected end of phonebook", ""},
      {"dir.phn", 2, "Can't open dir.phn", "bookvert: dir.phn: Is a directory\n"},
      {"readonly.phn", 2, "Can't open readonly.phn", "bookvert: readonly.phn: Permission denied\n"},
      {"fifo.phn", 2, "Can't open fifo.phn",
       "bookvert: fifo.phn: not a file: --edit replaces a phone book file\n"},
  };
  ASSERT_EQ(::mkfifo((dir_ / "fifo.phn").c_str(), 0644), 0);
  WriteFile(dir_ / "cut.phn", book.substr(0, 40));
  ASSERT_EQ(::mkdir((dir_ / "dir.phn").c_str(), 0755), 0);
  WriteFile(dir_ / "readonly.phn", book, 0444);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Edit(editor, {"--edit", c.name});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, kBookvertBanner + "Editing " + c.name + " \r\n" +
                           (c.status == 3 ? c.out + "\r\n" : c.out));
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(Exists(dir_ / "ran"));
    EXPECT_TRUE(Scratch().empty());
  }
  EXPECT_EQ(ReadFile(dir_ / "readonly.phn"), book);
}

// No VISUAL, no EDITOR, and none of editor, nano and vi on PATH.
TEST_F(EditTest, NoEditor) {
  WriteFile(dir_ / "kv.phn", TwoDirectoryBook());
  RunOptions options = Options("");
  options.env.erase("EDITOR");
  options.unset_env.push_back("EDITOR");
  options.env["PATH"] = scratch_;
  const RunResult run = RunProgram(BookvertPath(), {"--edit"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "bookvert: no editor found: set VISUAL or EDITOR to the command of one\n");
  EXPECT_EQ(Book(), TwoDirectoryBook());
  EXPECT_TRUE(Scratch().empty());
}

// --edit's command line: one phone book, and none of the other roads.
TEST_F(EditTest, CommandLineFaults) {
  const struct {
    std::vector<std::string> args;
    std::string fault;
  } cases[] = {
      {{"--edit", "a.phn", "b.phn"}, "--edit takes one phone book; 'b.phn' is one more"},
      {{"--edit", "-R"}, "--edit goes without -R, --check, --export and --import"},
      {{"--edit", "--check"}, "--edit goes without -R, --check, --export and --import"},
      {{"--edit", "--export=vcard"}, "--edit goes without -R, --check, --export and --import"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const RunResult run = Edit("false", c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kBookvertBanner + kBookvertUsage);
    EXPECT_EQ(run.err, "bookvert: " + c.fault + "\n" + kBookvertTryHelp);
  }
}

}  // namespace
}  // namespace kv::test
