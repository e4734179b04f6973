// Character-set conversion as byte streams: a listing is converted as it is
// read or written, so that every rule of the listing applies to the code
// page's bytes. Also a look that tells whether text seems to be UTF-8.
#ifndef KV_COMMON_CHARSET_CHARSET_STREAM_H_
#define KV_COMMON_CHARSET_CHARSET_STREAM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/charset/charset.h"
#include "common/io/byte_io.h"

namespace kv {

// Reads `raw` and hands out its bytes converted. At a problem it hands out
// everything converted before it, then fails the next read with EILSEQ, so
// that a reader meets the problem where it stands in the text (and not at
// all if the text ends before it). A failed read of `raw` fails it too.
class ConvertingSource : public ByteSource {
 public:
  // With `utf8` (the raw text is UTF-8), the bytes EF BB BF at the start
  // are left out, and decomposed letters are composed before converting
  // (compose.h).
  ConvertingSource(ByteSource& raw, CharsetConverter& converter, bool utf8);

  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override;
  int error() const override { return error_; }

  // From now on a problem does not stop the conversion: `seen` is told of
  // it and of its line, the bytes concerned become one '?', and the text
  // goes on after them; problem() stays empty. For a check that lists every
  // problem.
  void GoOnPastProblems(std::function<void(const CharsetProblem&, std::uint64_t line)> seen) {
    seen_ = std::move(seen);
  }

  // What stopped the conversion (kind kNone if nothing did), and the line it
  // stands in: 1 + the line ends converted before it.
  const CharsetProblem& problem() const { return problem_; }
  std::uint64_t problem_line() const { return problem_line_; }

 private:
  // Converts more of the input; false when there is nothing more to hand out.
  bool Fill();
  // Composing, carry_ holds the last letter of the text before `block`, held
  // back for marks that may follow. When `block` begins with none, converts
  // it alone and empties carry_, so that the block is converted where it
  // lies; false (nothing done) otherwise.
  bool ConvertHeld(std::string_view block);
  // Going on past `problem` at the start of `rest`: how many bytes stand
  // for it (at least one, at most rest's size).
  std::size_t SkippedPast(const CharsetProblem& problem, std::string_view rest) const;

  ByteSource& raw_;
  CharsetConverter& converter_;
  bool skip_bom_;
  bool compose_;
  std::string composed_;                       // the composed text of one read
  std::unique_ptr<std::uint8_t[]> raw_block_;  // what one read of `raw` brings
  bool raw_ended_ = false;
  std::string carry_;      // raw bytes not yet converted
  std::string converted_;  // converted bytes not yet handed out
  std::size_t handed_ = 0;
  std::uint64_t line_ends_ = 0;
  CharsetProblem problem_;
  std::uint64_t problem_line_ = 0;
  std::function<void(const CharsetProblem&, std::uint64_t)> seen_;  // see GoOnPastProblems()
  int error_ = 0;
};

// Converts what is written to it and passes it on to `out`. At a problem it
// passes on what came before and drops everything after.
class ConvertingSink : public ByteSink {
 public:
  using ByteSink::Write;
  ConvertingSink(ByteSink& out, CharsetConverter& converter)
      : out_(out), converter_(converter), takes_any_input_(converter.TakesAnyInput()) {}

  void Write(const void* data, std::size_t count) override;
  // Call once all is written: a sequence left unfinished is a problem.
  void Finish();

  const CharsetProblem& problem() const { return problem_; }
  std::uint64_t problem_line() const { return problem_line_; }

 private:
  void Convert(std::string_view text, bool at_end);

  ByteSink& out_;
  CharsetConverter& converter_;
  // No problem can come: the lines are not counted, and each write is
  // converted straight into all_ (all_room_ bytes), made for the largest.
  bool takes_any_input_;
  std::unique_ptr<char[]> all_;
  std::size_t all_room_ = 0;
  std::string carry_;
  std::string converted_;
  std::uint64_t line_ends_ = 0;
  CharsetProblem problem_;
  std::uint64_t problem_line_ = 0;
};

// Whether text looks like UTF-8: it starts with its byte-order mark, or it
// is valid UTF-8 and holds at least one character outside ASCII. `start` is
// the beginning of the text, all of it when `whole`; a sequence cut short at
// the end of a start that is not the whole text is no fault. A look at the
// first block, before converting, is enough to warn in time.
bool LooksLikeUtf8(std::string_view start, bool whole);

}  // namespace kv

#endif  // KV_COMMON_CHARSET_CHARSET_STREAM_H_
