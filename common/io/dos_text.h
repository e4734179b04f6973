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
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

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
  //
  // The bytes that may stop a line (every byte up to 0x1A: the stop bytes
  // of LineStops() and the other control bytes, rare in text) are found at
  // once for all the bytes buffered (MarkSpan()); a line then costs the
  // lowest bits of a mask, which must mark its CR LF or LF. The lines taken reach the ByteReader as
  // one Skip() when the text reader next reads from it (Sync()).
  bool TakePlainLine(std::string_view& line, std::size_t capacity) {
    const Found found = FindPlainLine(capacity, line);
    if (found == Found::kLine) return true;
    return found == Found::kPastSpan && TakeFromNewSpan(line, capacity);
  }
  ~DosTextReader() { Sync(); }
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;

  // The bytes a line read must stop at: CR (dropped), LF (ends the line),
  // the end-of-text mark, and the zero byte (copied, but its place
  // reported). Every other byte is copied as it is.
  static std::uint64_t LineStops(const ByteBlock& block) {
    return block.EqualAny(kCr, kLf, kEndOfText, 0);
  }
  // Called before the bytes of the lines taken so far may move or be
  // overwritten (a new span marked, or a read byte by byte): until then
  // they stay where they lie.
  void set_before_move(std::function<void()> before_move) { before_move_ = std::move(before_move); }
  // Hands the lines TakePlainLine() took to the ByteReader: its position is
  // then the text reader's.
  void Sync() {
    reader_.Skip(cursor_ - skipped_);
    skipped_ = cursor_;
  }
  // Whether the text has ended (true once Get() has returned kEnd).
  bool ended() const { return ended_; }
  // The CR bytes Get() and GetLine() dropped (TakePlainLine() does not
  // count the CR of its CR LF).
  std::uint64_t crs_dropped() const { return crs_dropped_; }

 private:
  static constexpr std::size_t kNoZero = static_cast<std::size_t>(-1);
  // The most bytes marked at once: a whole buffer of the usual size.
  static constexpr std::size_t kMaxSpan = ByteReader::kDefaultBufferSize;

  enum class Found { kLine, kNotPlain, kPastSpan };
  // Looks for the plain line at cursor_ in the marked span: kLine (then
  // takes it), kNotPlain (a marked byte other than its LF, or more than
  // `capacity` bytes of text), or kPastSpan (the span ends first).
  Found FindPlainLine(std::size_t capacity, std::string_view& line) {
    const std::size_t start = cursor_;
    std::size_t word = word_;
    std::uint64_t ahead = ahead_;
    // A line's end lies in the block of its start or, most often, the next
    // one: the step to the next is taken without a branch (which would
    // guess wrong once every few lines); only longer lines loop.
    const std::uint64_t step = ahead == 0;
    ahead |= stops_[word + 1] & (0 - step);
    word += step;
    while (ahead == 0) {
      if (++word * kScanBlock - start > capacity + 1) return Found::kNotPlain;
      if (word >= words_) return Found::kPastSpan;
      ahead = stops_[word];
    }
    std::size_t end = word * kScanBlock + LowestBit(ahead);
    const std::size_t text_end = end;
    if (span_[end] != kLf) {
      if (span_[end] != kCr) return Found::kNotPlain;
      if (++end == span_size_) return Found::kPastSpan;
      if (span_[end] != kLf) return Found::kNotPlain;
      // The LF's mark is passed over with the CR's, in the next block if
      // the CR ends this one.
      ahead &= ahead - 1;
      if (end % kScanBlock == 0) ahead = stops_[++word];
    }
    if (text_end - start >= capacity) return Found::kNotPlain;
    line = {reinterpret_cast<const char*>(span_ + start), text_end - start};
    cursor_ = end + 1;
    word_ = word;
    ahead_ = ahead & (ahead - 1);
    return Found::kLine;
  }
  // The rest of TakePlainLine() once the span marked has been read: marks
  // the next one, unless the text has ended, and looks there.
  bool TakeFromNewSpan(std::string_view& line, std::size_t capacity);
  // Puts the cursor at the span's byte `at` (or at its end).
  void SetCursor(std::size_t at) {
    cursor_ = skipped_ = at;
    word_ = at / kScanBlock;
    ahead_ = at < span_size_ ? stops_[word_] & (~std::uint64_t{0} << (at % kScanBlock)) : 0;
  }
  // Marks the bytes buffered from the reader's position on (at
  // least `capacity` + 2 unless the input ends first), unless the span
  // marked holds them already. False when nothing is left.
  bool MarkSpan(std::size_t capacity);
  // The reader is about to be read byte by byte: TakePlainLine() looks
  // again where it stands after.
  void Detach() {
    if (before_move_) before_move_();
    Sync();
    SetCursor(span_size_);
  }

  // The index of the first stop byte among the `window` bytes at `bytes`
  // (the next bytes of the input, `available` of them buffered), or window.
  std::size_t FirstStop(const std::uint8_t* bytes, std::size_t window, std::size_t available);

  ByteReader& reader_;
  std::function<void()> before_move_;
  bool ended_ = false;
  std::uint64_t crs_dropped_ = 0;
  // The span of the reader's buffer marked last: its bytes, its position in
  // the input, and the marks of each block of kScanBlock bytes (bit i for
  // byte i, set for the bytes up to 0x1A; none past the span).
  const std::uint8_t* span_ = nullptr;
  std::uint64_t span_position_ = 0;
  std::size_t span_size_ = 0;
  std::size_t words_ = 0;
  std::unique_ptr<std::uint64_t[]> stops_store_;
  // Two words of no marks after the span's: the cursor's block and the one
  // after it are always there.
  std::uint64_t no_stops_[2] = {};
  std::uint64_t* stops_ = no_stops_;
  std::size_t cursor_ = 0;   // the span's next byte to read
  std::size_t word_ = 0;     // the block of the cursor, or the one before it
  std::uint64_t ahead_ = 0;  // the marks of word_ from the cursor on
  std::size_t skipped_ = 0;  // the span's bytes the ByteReader has consumed
  // The stops of one block of the input for FirstStop(): bit i for the byte
  // at input position mask_from_ + i, for mask_length_ bytes.
  std::uint64_t mask_ = 0;
  std::uint64_t mask_from_ = 0;
  std::size_t mask_length_ = 0;
};

}  // namespace kv

#endif  // KV_COMMON_IO_DOS_TEXT_H_
