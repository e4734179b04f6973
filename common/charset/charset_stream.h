// Character-set conversion as byte streams: a listing is converted as it is
// read or written, so that every rule of the listing applies to the code
// page's bytes. Also a watch that tells whether text looks like UTF-8.
#ifndef KV_COMMON_CHARSET_CHARSET_STREAM_H_
#define KV_COMMON_CHARSET_CHARSET_STREAM_H_

#include <cstdint>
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
  // With `skip_utf8_bom`, the bytes EF BB BF at the start are left out.
  ConvertingSource(ByteSource& raw, CharsetConverter& converter, bool skip_utf8_bom);

  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override;
  int error() const override { return error_; }

  // What stopped the conversion (kind kNone if nothing did), and the line it
  // stands in: 1 + the line ends converted before it.
  const CharsetProblem& problem() const { return problem_; }
  std::uint64_t problem_line() const { return problem_line_; }

 private:
  // Converts more of the input; false when there is nothing more to hand out.
  bool Fill();

  ByteSource& raw_;
  CharsetConverter& converter_;
  bool skip_bom_;
  std::unique_ptr<std::uint8_t[]> raw_block_;  // what one read of `raw` brings
  bool raw_ended_ = false;
  std::string carry_;      // raw bytes not yet converted
  std::string converted_;  // converted bytes not yet handed out
  std::size_t handed_ = 0;
  std::uint64_t line_ends_ = 0;
  CharsetProblem problem_;
  std::uint64_t problem_line_ = 0;
  int error_ = 0;
};

// Converts what is written to it and passes it on to `out`. At a problem it
// passes on what came before and drops everything after.
class ConvertingSink : public ByteSink {
 public:
  using ByteSink::Write;
  ConvertingSink(ByteSink& out, CharsetConverter& converter) : out_(out), converter_(converter) {}

  void Write(const void* data, std::size_t count) override;
  // Call once all is written: a sequence left unfinished is a problem.
  void Finish();

  const CharsetProblem& problem() const { return problem_; }
  std::uint64_t problem_line() const { return problem_line_; }

 private:
  void Convert(std::string_view text, bool at_end);

  ByteSink& out_;
  CharsetConverter& converter_;
  std::string carry_;
  std::string converted_;
  std::uint64_t line_ends_ = 0;
  CharsetProblem problem_;
  std::uint64_t problem_line_ = 0;
};

// Passes `raw`'s bytes on unchanged and watches whether they look like
// UTF-8: they start with its byte-order mark, or they are valid UTF-8 and
// hold at least one character outside ASCII.
class Utf8Watch : public ByteSource {
 public:
  explicit Utf8Watch(ByteSource& raw) : raw_(raw) {}

  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override;
  int error() const override { return raw_.error(); }

  // Judged on the bytes read so far.
  bool LooksLikeUtf8() const {
    return starts_with_bom_ || (valid_ && saw_multibyte_ && pending_ == 0);
  }

 private:
  void Watch(const std::uint8_t* bytes, std::size_t count);

  ByteSource& raw_;
  std::uint64_t seen_ = 0;
  std::uint8_t first_[3] = {};
  bool starts_with_bom_ = false;
  bool valid_ = true;
  bool saw_multibyte_ = false;
  int pending_ = 0;                        // continuation bytes still due
  std::uint8_t low_ = 0x80, high_ = 0xBF;  // the range of the next continuation byte
};

}  // namespace kv

#endif  // KV_COMMON_CHARSET_CHARSET_STREAM_H_
