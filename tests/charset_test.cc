// The character-set conversions behind --charset and a terminal's names:
// the converters, the converting streams, the UTF-8 watch and the terminal
// display, fed from memory.
#include "common/charset/charset.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/charset/charset_stream.h"
#include "common/charset/name_display.h"
#include "tests/support/test_support.h"
#include "tests/support/through_buffers.h"

namespace kv::test {
namespace {

// "Семья" in code page 866 and in UTF-8.
const std::string kFamily866 = Hex("91 A5 AC EC EF");
const std::string kFamilyUtf8 = Hex("D0 A1 D0 B5 D0 BC D1 8C D1 8F");
const std::string kEmDash = Hex("E2 80 94");

using test::TrickleSource;

struct Drained {
  std::string bytes;
  bool failed = false;
};

Drained ReadAll(ByteSource& source) {
  Drained drained;
  std::uint8_t buffer[7];
  while (true) {
    const std::ptrdiff_t got = source.Read(buffer, sizeof buffer);
    if (got <= 0) {
      drained.failed = got < 0;
      return drained;
    }
    drained.bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
  }
}

TEST(Charset, NamesOfCodePagesAndUtf8) {
  EXPECT_TRUE(NamesCodePage("CP866", 866));
  EXPECT_TRUE(NamesCodePage("ibm866", 866));
  EXPECT_TRUE(NamesCodePage("866", 866));
  EXPECT_FALSE(NamesCodePage("CP8660", 866));
  EXPECT_FALSE(NamesCodePage("UTF-8", 866));
  EXPECT_TRUE(NamesUtf8("UTF-8"));
  EXPECT_TRUE(NamesUtf8("utf8"));
  EXPECT_FALSE(NamesUtf8("UTF-16"));
  EXPECT_EQ(CodePointText(0x2014), "U+2014");
  EXPECT_EQ(CodePointText(0x1F600), "U+1F600");
  EXPECT_EQ(HexBytesText(Hex("E2 80 0A")), "E2 80 0A");
}

TEST(Charset, UnknownNamesOpenNothing) {
  EXPECT_EQ(OpenToCodePage("NO-SUCH-CHARSET", 866), nullptr);
  EXPECT_EQ(OpenFromCodePage(866, "NO-SUCH-CHARSET"), nullptr);
  EXPECT_EQ(OpenToCodePage("UTF-8", 9999), nullptr);
  EXPECT_EQ(OpenFromCodePage(0, "UTF-8"), nullptr);
}

TEST(Charset, ConvertsAndDescribesWhatStopsIt) {
  struct Case {
    const char* name;
    std::string in;
    bool at_end;
    std::string out;
    std::size_t used;
    CharsetProblem::Kind kind;
    std::string bytes;
    char32_t code_point;
  } cases[] = {
      {"Cyrillic", kFamilyUtf8, true, kFamily866, 10, CharsetProblem::Kind::kNone, "", 0},
      {"control bytes pass", "\r\n\x1A", true, "\r\n\x1A", 3, CharsetProblem::Kind::kNone, "", 0},
      {"a character code page 866 lacks", "ab" + kEmDash + "c", true, "ab", 2,
       CharsetProblem::Kind::kUnmappable, kEmDash, 0x2014},
      {"not UTF-8",
       "a\xFF\xFE"
       "b",
       true, "a", 1, CharsetProblem::Kind::kInvalid, "\xFF\xFE", 0},
      {"a lone continuation byte", "a\x80z", true, "a", 1, CharsetProblem::Kind::kInvalid, "\x80",
       0},
      {"cut short, more to come", "a\xE2\x80", false, "a", 1, CharsetProblem::Kind::kNone, "", 0},
      {"cut short at the end", "a\xE2\x80", true, "a", 1, CharsetProblem::Kind::kInvalid,
       "\xE2\x80", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto converter = OpenToCodePage("UTF-8", 866);
    ASSERT_NE(converter, nullptr);
    std::string out;
    CharsetProblem problem;
    EXPECT_EQ(converter->Convert(c.in, c.at_end, out, problem), c.used);
    EXPECT_EQ(ToHex(out), ToHex(c.out));
    EXPECT_EQ(problem.kind, c.kind);
    EXPECT_EQ(ToHex(problem.bytes), ToHex(c.bytes));
    EXPECT_EQ(problem.code_point, c.code_point);
  }
}

TEST(Charset, EveryByteOfTheDosCodePagesRoundTripsThroughUtf8) {
  for (int code_page : {866, 437}) {
    SCOPED_TRACE(code_page);
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    std::string utf8, back;
    CharsetProblem problem;
    auto out = OpenFromCodePage(code_page, "UTF-8");
    auto in = OpenToCodePage("UTF-8", code_page);
    ASSERT_TRUE(out && in);
    EXPECT_EQ(out->Convert(all, true, utf8, problem), all.size());
    EXPECT_EQ(in->Convert(utf8, true, back, problem), utf8.size());
    EXPECT_EQ(ToHex(back), ToHex(all));
  }
}

// The listing is converted as it is read, whatever the sizes of the reads,
// and a problem comes after everything before it, with its line.
TEST(ConvertingSource, HandsOutConvertedBytesThenFailsAtTheProblem) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    bool failed;
    std::uint64_t line;
  } cases[] = {
      {"plain", "D: " + kFamilyUtf8 + "\r\n", "D: " + kFamily866 + "\r\n", false, 0},
      {"byte-order mark skipped",
       "\xEF\xBB\xBF"
       "D: x\n",
       "D: x\n", false, 0},
      {"byte-order mark only at the start", "D: \xEF\xBB\xBF", "D: ", true, 1},
      {"empty", "", "", false, 0},
      {"line 3 lacks a character", "a\nb\nc" + kEmDash + "d\ne\n", "a\nb\nc", true, 3},
      {"line 2 is not UTF-8", "a\n\xC3(\n", "a\n", true, 2},
      {"cut short at the end", "a\n" + kEmDash.substr(0, 2), "a\n", true, 2},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {1u, 2u, 3u, 1000u}) {
      SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
      auto converter = OpenToCodePage("UTF-8", 866);
      TrickleSource raw(c.in, step);
      ConvertingSource source(raw, *converter, true);
      Drained drained = ReadAll(source);
      EXPECT_EQ(ToHex(drained.bytes), ToHex(c.out));
      EXPECT_EQ(drained.failed, c.failed);
      EXPECT_EQ(source.problem_line(), c.line);
      EXPECT_EQ(source.problem().kind != CharsetProblem::Kind::kNone, c.failed);
    }
  }
}

TEST(ConvertingSink, ConvertsWhatIsWrittenAndStopsAtTheProblem) {
  auto to_utf8 = OpenFromCodePage(866, "UTF-8");
  MemorySink utf8;
  ConvertingSink sink(utf8, *to_utf8);
  sink.Write("D: " + kFamily866 + "\r\n");
  sink.Finish();
  EXPECT_EQ(utf8.bytes(), "D: " + kFamilyUtf8 + "\r\n");

  // ASCII has no box drawing (C9 in code page 866).
  auto to_ascii = OpenFromCodePage(866, "ASCII");
  MemorySink ascii;
  ConvertingSink narrow(ascii, *to_ascii);
  narrow.Write(
      "a\r\nb\r\nc\xC9"
      "d\r\n");
  narrow.Write("more");
  narrow.Finish();
  EXPECT_EQ(ascii.bytes(), "a\r\nb\r\nc");
  EXPECT_EQ(narrow.problem().kind, CharsetProblem::Kind::kUnmappable);
  EXPECT_EQ(narrow.problem().code_point, 0x2554u);
  EXPECT_EQ(narrow.problem_line(), 3u);
}

TEST(Utf8Watch, TellsUtf8FromCodePageText) {
  struct Case {
    const char* name;
    std::string bytes;
    bool looks_like_utf8;
  } cases[] = {
      {"Cyrillic in UTF-8", "D: " + kFamilyUtf8 + "\r\n", true},
      {"code page 866", "D: " + kFamily866 + "\r\n", false},
      {"ASCII only", "D: Work\r\nN: Bob\r\n", false},
      {"empty", "", false},
      {"byte-order mark and ASCII",
       "\xEF\xBB\xBF"
       "D: Work\r\n",
       true},
      {"byte-order mark later", "D: \xEF\xBB\xBF", true},  // valid and multi-byte
      {"UTF-8, then a code page byte", "D: " + kFamilyUtf8 + "\x91", false},
      {"cut short at the end", "D: " + kEmDash.substr(0, 2), false},
      {"overlong form", "D: \xC0\x80", false},
      {"surrogate", "D: \xED\xA0\x80", false},
      {"above U+10FFFF", "D: \xF4\x90\x80\x80", false},
      {"four bytes", "D: \xF0\x9F\x98\x80", true},
      {"long ASCII run then UTF-8", std::string(100, 'a') + kEmDash, true},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {1u, 2u, 5u, 1000u}) {
      SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
      TrickleSource raw(c.bytes, step);
      Utf8Watch watch(raw);
      EXPECT_EQ(ReadAll(watch).bytes, c.bytes);  // passed on unchanged
      EXPECT_EQ(watch.LooksLikeUtf8(), c.looks_like_utf8);
    }
  }
}

std::string Shown(const NameDisplay& display, std::string_view name) {
  MemorySink console;
  DosTextWriter text(console);
  display.Show(name, text);
  return console.bytes();
}

TEST(NameDisplay, ATerminalGetsReadableNamesAndNoControlBytes) {
  const std::string raw = kFamily866 + "\x07\x0C\n\x1B[2J\x7F";
  EXPECT_EQ(Shown(NamesAsTheyAre(), raw), kFamily866 + "\x07\x0C\r\n\x1B[2J\x7F");
  EXPECT_EQ(Shown(TerminalNames(nullptr, 866), raw), kFamily866 + "????[2J?");
  EXPECT_EQ(Shown(TerminalNames(OpenFromCodePage(866, "UTF-8"), 866), raw),
            kFamilyUtf8 + "????[2J?");
  EXPECT_EQ(Shown(TerminalNames(OpenFromCodePage(866, "ASCII"), 866), "A" + kFamily866 + "z"),
            "A?????z");
}

}  // namespace
}  // namespace kv::test
