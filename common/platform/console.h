// Console output: a buffered ByteSink over a file descriptor (standard output
// for Bookvert and Mapforge, standard error for Tabflip's screen).
//
// Output is kept until Flush() or destruction, so a message and the status
// that follows it go out together; on a terminal (a console window on
// Windows) each line goes out as soon as it is complete, so that a report
// shows as the run goes. A failed write (a redirect to a full disk) is
// remembered; later writes are dropped. The status line of a long run
// (status_line.h) is erased before any text goes out.
#ifndef KV_COMMON_PLATFORM_CONSOLE_H_
#define KV_COMMON_PLATFORM_CONSOLE_H_

#include <string>
#include <string_view>

#include "common/io/byte_io.h"

namespace kv {

class Console : public ByteSink {
 public:
  using ByteSink::Write;

  explicit Console(int fd) { SendTo(fd); }
  ~Console() override { (void)Flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Write(const void* data, std::size_t count) override;
  // Sends the buffered text. Returns 0, or the errno of the first failure.
  [[nodiscard]] int Flush();
  int error() const override { return error_; }
  int fd() const { return fd_; }
  // Before a line on the descriptor `other` (standard error): sends the
  // buffered text, and when that leaves the console's last line open on
  // the same terminal as `other`, ends that screen line on `other`, so that
  // the line starts at the left edge. The console's own bytes stay as they
  // are; redirected, nothing is added.
  void BreakLineFor(int other);
  // From now on the text goes to `fd`; nothing may be buffered. For a
  // program whose output file is its own standard output: its console then
  // moves to standard error.
  void SendTo(int fd);
  // How messages name it: "standard output", "standard error", or
  // "descriptor N".
  std::string name() const;
  // From now on the text, taken as UTF-8, goes through the wide console API
  // when `fd` is a console window (Windows). Returns whether it does.
  bool UseWideConsole();

 private:
  static constexpr std::size_t kBufferLimit = 16 * 1024;

  // Writes `text` to the descriptor (console_posix.cc, console_win.cc).
  // Returns 0 or an errno.
  [[nodiscard]] int WriteOut(std::string_view text);

  int fd_ = -1;
  bool by_line_ = false;    // a terminal: complete lines go out at once
  bool line_open_ = false;  // the last byte written is not a line end
  std::string buffer_;
  int error_ = 0;
  bool wide_ = false;
};

}  // namespace kv

#endif  // KV_COMMON_PLATFORM_CONSOLE_H_
