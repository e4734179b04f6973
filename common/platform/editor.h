// The user's editor, run on a file and waited for, as crontab -e, visudo
// and git run theirs; and the user's answer to a question on the terminal.
//
// The command is VISUAL's, else EDITOR's (when set and not empty), else
// the first of editor, nano and vi found on PATH; on Windows VISUAL's,
// EDITOR's, else Notepad. It is run as the shell runs the variable, so that
// it may hold arguments ("emacs -nw", "code --wait"): on POSIX
//   /bin/sh -c 'COMMAND "$1"' sh FILE
// the file's name passed as an argument, never put into the command's text;
// on Windows COMMAND, a space and the name in double quotes as the command
// line of a new process.
#ifndef KV_COMMON_PLATFORM_EDITOR_H_
#define KV_COMMON_PLATFORM_EDITOR_H_

#include <optional>
#include <string>

namespace kv {

struct EditorRun {
  enum class Kind {
    kExited,      // value: the exit status
    kSignalled,   // value: the signal that ended it
    kNotStarted,  // value: the errno
  };
  Kind kind = Kind::kExited;
  int value = 0;
};

// The command that runs the user's editor, or "" when there is none.
std::string EditorCommand();

// The character set the editor takes text in: on POSIX the locale's (that
// of the terminal it runs on, LocaleCharset()); on Windows UTF-8, which
// Notepad reads and writes whatever the console's code page.
std::string EditorCharset();

// Runs `command` on `file` and waits for it to end. While it runs, this
// process ignores the terminal's interrupt and quit keys (SIGINT, SIGQUIT):
// they reach the editor on the same terminal, which decides what they do
// (vi takes Ctrl-C as a key); an editor they end ends with kSignalled.
EditorRun RunEditor(const std::string& command, const std::string& file);

// One line the user types on standard input, without its line end; nullopt
// at the end of the input.
std::optional<std::string> ReadAnswer();

}  // namespace kv

#endif  // KV_COMMON_PLATFORM_EDITOR_H_
