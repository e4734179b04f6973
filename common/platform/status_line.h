// The status line: one line at the foot of the terminal on standard error
// that shows how far a long run has come, redrawn in place as it goes.
//
// It is there only while nothing else is written: every other text bound
// for the terminal (the console, the lines on standard error) erases it
// first, so that no line ever mixes with it, and redraws it right after, so
// that it stays in sight under a report that goes on line by line. A
// terminal narrowed since the line was drawn gets it erased whole, over
// every row it wrapped to. Standard error redirected to a file or a pipe
// never gets one.
#ifndef KV_COMMON_PLATFORM_STATUS_LINE_H_
#define KV_COMMON_PLATFORM_STATUS_LINE_H_

#include <string_view>

namespace kv {

// Whether standard error can show a status line: a terminal (a console
// window on Windows) whose TERM is not "dumb".
bool StatusLineWanted();

// The columns a status line may take on standard error: one less than the
// terminal's width (so that the cursor never wraps), 79 when it is unknown.
int StatusLineColumns();

// Shows `text`, at most StatusLineColumns() bytes of ASCII, in place of the
// status line shown, if any.
void ShowStatusLine(std::string_view text);

// Erases the status line, if one is shown (otherwise does nothing, at the
// cost of one test), to make room for other text; RedrawStatusLine() brings
// it back. Allocates nothing.
void EraseStatusLine();

// Shows again the status line that EraseStatusLine() took away, if the run
// still has one (ShowStatusLine() and no EndStatusLine() since).
void RedrawStatusLine();

// Erases the status line for good: the run's progress is over, and nothing
// redraws it until the next ShowStatusLine(). Allocates nothing.
void EndStatusLine();

}  // namespace kv

#endif  // KV_COMMON_PLATFORM_STATUS_LINE_H_
