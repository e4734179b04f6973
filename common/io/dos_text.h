// DOS text conventions.
//
// Text files and console output end their lines with CR LF. Text is written
// the way a DOS text-mode stream writes it: every LF byte, also one inside a
// value, goes out as CR LF; CR and all other bytes go out unchanged.
//
// Text is read the way a DOS text-mode stream reads it: every CR byte is
// dropped wherever it stands, and a 0x1A byte ends the text (nothing after it
// is read).
#ifndef KV_COMMON_IO_DOS_TEXT_H_
#define KV_COMMON_IO_DOS_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/io/byte_io.h"
#include "common/io/byte_scan.h"

namespace kv {

inline constexpr char kCr = '\x0D';
inline constexpr char kLf = '\x0A';
inline constexpr char kEndOfText = '\x1A';
inline constexpr std::string_view kLineEnd = "\r\n";

// Copies `text` to `out`, each LF as CR LF, and returns the end of what it
// wrote; `out` needs room for twice the text. Every writer of DOS text goes
// through here.
char* CopyAsDosText(std::string_view text, char* out);

class DosTextWriter {
 public:
  explicit DosTextWriter(ByteSink& sink) : sink_(sink) {}

  // Writes `text`, each LF as CR LF.
  void Write(std::string_view text);
  // Writes `text` and a line end.
  void Line(std::string_view text = {});
  void EndLine() { sink_.Write(kLineEnd); }

 private:
  ByteSink& sink_;
};

class DosTextReader {
 public:
  static constexpr int kEnd = ByteReader::kEnd;

  explicit DosTextReader(ByteReader& reader) : reader_(reader) {}

  // The next byte of text (CR bytes dropped), or kEnd once the input or the
  // text has ended; after that it stays kEnd.
  int Get();
  // Copies the next bytes of text (CR bytes dropped) into `out`, up to and
  // including the next LF, at most `capacity` of them; stops early where the
  // text ends. Returns the count copied: 0 only once the text has ended. The
  // same bytes as that many Get() calls, at a fraction of the cost. Sets
  // `first_zero` to the index in `out` of the first zero byte copied, or to
  // the count when there is none (a zero byte ends the text of a listing
  // line, and the scan finds it for free).
  std::size_t GetLine(char* out, std::size_t capacity, std::size_t& first_zero);
  // The common line, read where it lies: when the next line ends with LF or
  // CR LF within `capacity` bytes of text (its LF counted) and holds no
  // other CR, no 0x1A and no zero byte, consumes it and points `line` at its
  // text, line end left out, in the reader's buffer: valid until the next
  // read. Otherwise consumes nothing and returns false (GetLine() then reads
  // the line). `capacity` + 2 bytes must fit ByteReader::kMinBufferSize.
  bool TakePlainLine(std::string_view& line, std::size_t capacity) {
    if (ended_) return false;
    // The longest plain line and its CR LF, all buffered unless the input
    // ends first.
    const std::uint8_t* bytes = nullptr;
    const std::size_t available = reader_.BufferedAtLeast(capacity + 2, bytes);
    const std::size_t window = available < capacity ? available : capacity;
    // Most lines are short: the stops of the block scanned last answer for
    // several of them, here, without a call.
    const std::uint64_t skipped = reader_.position() - mask_from_;
    std::uint64_t ahead = skipped < mask_length_ ? mask_ >> skipped : 0;
    if (ahead == 0 && available >= kScanBlock) {  // a new block, from this line on
      mask_ = LineStops(ByteBlock(bytes));
      mask_from_ = reader_.position();
      mask_length_ = kScanBlock;
      ahead = mask_;
    }
    const std::size_t run = ahead != 0 ? LowestBit(ahead) : FirstStop(bytes, window, available);
    if (run >= window) return false;  // no line end in reach
    std::size_t end = run;            // where the line end begins
    if (bytes[end] == kCr) ++end;
    if (end >= available || bytes[end] != kLf) return false;
    line = {reinterpret_cast<const char*>(bytes), run};
    reader_.Skip(end + 1);
    return true;
  }
  // The bytes a line read must stop at: CR (dropped), LF (ends the line),
  // the end-of-text mark, and the zero byte (copied, but its place
  // reported). Every other byte is copied as it is.
  static std::uint64_t LineStops(const ByteBlock& block) {
    return block.EqualAny(kCr, kLf, kEndOfText, 0);
  }
  // Whether the text has ended (true once Get() has returned kEnd).
  bool ended() const { return ended_; }
  // The CR bytes Get() and GetLine() dropped (TakePlainLine() does not
  // count the CR of its CR LF).
  std::uint64_t crs_dropped() const { return crs_dropped_; }

 private:
  static constexpr std::size_t kNoZero = static_cast<std::size_t>(-1);

  // The index of the first stop byte among the `window` bytes at `bytes`
  // (the next bytes of the input, `available` of them buffered), or window.
  std::size_t FirstStop(const std::uint8_t* bytes, std::size_t window, std::size_t available);

  ByteReader& reader_;
  bool ended_ = false;
  std::uint64_t crs_dropped_ = 0;
  // The stop bytes of one block of the input, found once for all the short
  // lines in it: bit i for the byte at input position mask_from_ + i, for
  // mask_length_ bytes. Positions in the input name the same bytes whatever
  // the buffer holds, so the mask outlives refills.
  std::uint64_t mask_ = 0;
  std::uint64_t mask_from_ = 0;
  std::size_t mask_length_ = 0;
};

}  // namespace kv

#endif  // KV_COMMON_IO_DOS_TEXT_H_
