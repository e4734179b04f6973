// The character-set conversions behind --charset and a terminal's names:
// the converters, the converting streams, the UTF-8 watch and the terminal
// display, fed from memory.
#include "common/charset/charset.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/charset/charset_stream.h"
#include "common/charset/compose.h"
#include "common/charset/name_display.h"
#include "tests/support/test_support.h"
#include "tests/support/through_buffers.h"

namespace kv::test {
namespace {

// "Семья" in code page 866 and in UTF-8.
const std::string kFamily866 = Hex("91 A5 AC EC EF");
// The UTF-8 form takes two bytes for each letter, ten in all against the five of code page 866, so
// the Cyrillic case below expects all 10 input bytes used.
const std::string kFamilyUtf8 = Hex("D0 A1 D0 B5 D0 BC D1 8C D1 8F");
// Three UTF-8 bytes for U+2014, a character code page 866 has no byte for; the cases use it whole
// for an unmappable problem and its first two bytes for a character cut short.
const std::string kEmDash = Hex("E2 80 94");

using test::TrickleSource;

// What ReadAll collected, and whether the source ended with a negative read rather than zero.
struct Drained {
  std::string bytes;
  bool failed = false;
};

// Reads until Read returns zero or less, appending each positive count; zero ends cleanly, a
// negative count marks a failure, and the bytes read before either are kept.
Drained ReadAll(ByteSource& source) {
  Drained drained;
  // Seven bytes, small and odd, so a converted character or a composed letter often falls across
  // two reads.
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

// A code page name matches with or without its prefix, or as the bare number, but "CP8660" must
// not match 866 by its start; CodePointText gives five hex digits for a code point above FFFF;
// HexBytesText puts spaces between bytes.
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

TEST(Charset, LocaleNamesThatSayUtf8) {
  // Case does not matter, the dash is optional, a modifier after '@' may follow, and a bare
  // "UTF-8" with no language counts too.
  for (const char* name : {"ru_RU.UTF-8", "en_US.utf8", "de_DE.Utf-8@euro", "UTF-8", "C.UTF-8"}) {
    EXPECT_TRUE(LocaleNameSaysUtf8(name)) << name;
  }
  // The character set is the part after the dot: a language or a modifier
  // that happens to read "utf8" says nothing.
  for (const char* name : {"", "C", "POSIX", "ru_RU", "ru_RU.KOI8-R", "ru_RU.UTF-16",
                           "ru_RU.ISO-8859-5@utf8", "utf8_XX.CP1251", "en_US.UTF-8x"}) {
    EXPECT_FALSE(LocaleNameSaysUtf8(name)) << name;
  }
}

TEST(Charset, UnknownNamesOpenNothing) {
  // Opening gives nullptr both for a name the system does not know and for a code page number,
  // such as 9999 or 0, that names none.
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
  // In each case, used is the count of input bytes Convert consumes; on a problem, out holds what
  // converted before it, bytes holds the offending bytes, and code_point is set only when the
  // character was read whole (0 for invalid bytes).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh converter for each case keeps the cases independent.
    auto converter = OpenToCodePage("UTF-8", 866);
    ASSERT_NE(converter, nullptr);
    std::string out;
    CharsetProblem problem;
    // With at_end false, the two-byte start of a three-byte character is left unconsumed with no
    // problem, so "cut short, more to come" uses 1 of 3 bytes; with at_end true the same two bytes
    // are kInvalid.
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
    // All 256 byte values, control bytes below 0x20 included, must come back unchanged, so each of
    // these pages maps every byte to a distinct character.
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
      // Decomposed letters are composed first, across reads of any size.
      {"и and U+0306 are й", "D: " + Hex("D0 B8 CC 86 D0 B0") + "\n", "D: " + Hex("A9 A0") + "\n",
       false, 0},
      {"Е and U+0308 are Ё, at the very end", "D: " + Hex("D0 95 CC 88"), "D: " + Hex("F0"), false,
       0},
      {"a mark that composes with nothing stays", "a\nD: " + Hex("D0 B8 CC 81"),
       "a\nD: " + Hex("A8"), true, 2},
      {"a mark after one that did not compose stays too", "D: " + Hex("D0 B8 CC 81 CC 86"),
       "D: " + Hex("A8"), true, 1},
  };
  for (const Case& c : cases) {
    // Every case runs with four step sizes for TrickleSource, from a single byte to more than any
    // input here, and each must give the same bytes, failure and line.
    for (std::size_t step : {1u, 2u, 3u, 1000u}) {
      SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
      auto converter = OpenToCodePage("UTF-8", 866);
      TrickleSource raw(c.in, step);
      ConvertingSource source(raw, *converter, true);
      Drained drained = ReadAll(source);
      EXPECT_EQ(ToHex(drained.bytes), ToHex(c.out));
      EXPECT_EQ(drained.failed, c.failed);
      // The line is one more than the line ends before the problem: in "a\nb\nc" followed by the
      // dash, two newlines come first, giving 3.
      EXPECT_EQ(source.problem_line(), c.line);
      EXPECT_EQ(source.problem().kind != CharsetProblem::Kind::kNone, c.failed);
    }
  }
}

// Going on past problems (for a check): each is told with its line, its
// bytes read as one '?', and the text goes on after it, whatever the sizes
// of the reads; the source never fails.
TEST(ConvertingSource, GoesOnPastProblemsWhenAsked) {
  // seen gets "line:hex " for each problem told, in order, each with a trailing space.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    std::string seen;  // "line:bytes" of each problem told
  } cases[] = {
      {"none", "D: " + kFamilyUtf8 + "\n", "D: " + kFamily866 + "\n", ""},
      {"a character the page lacks, twice, on lines 2 and 4",
       "a\nb" + kEmDash + "c\nd\n" + kEmDash + "\n", "a\nb?c\nd\n?\n", "2:E2 80 94 4:E2 80 94 "},
      {"a byte that is not UTF-8", "a\n\xFFz\n", "a\n?z\n", "2:FF "},
      {"bytes that begin no character, one problem", "\x91\xA5\xAC z", "? z", "1:91 A5 AC "},
      {"cut short at the end", "a\n" + kEmDash.substr(0, 2), "a\n?", "2:E2 80 "},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {1u, 2u, 3u, 1000u}) {
      SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
      auto converter = OpenToCodePage("UTF-8", 866);
      TrickleSource raw(c.in, step);
      ConvertingSource source(raw, *converter, true);
      std::string seen;
      // Each problem the callback is told of becomes one '?' in the output; the three code-page
      // bytes 91 A5 AC, invalid as UTF-8, are told together as one problem and one '?', whatever
      // the step size.
      source.GoOnPastProblems([&seen](const CharsetProblem& problem, std::uint64_t line) {
        seen += std::to_string(line) + ":" + ToHex(problem.bytes) + " ";
      });
      Drained drained = ReadAll(source);
      EXPECT_EQ(ToHex(drained.bytes), ToHex(c.out));
      EXPECT_FALSE(drained.failed);
      EXPECT_EQ(seen, c.seen);
      // Going on past problems leaves problem() at kNone.
      EXPECT_EQ(source.problem().kind, CharsetProblem::Kind::kNone);
    }
  }
}

TEST(ConvertingSink, ConvertsWhatIsWrittenAndStopsAtTheProblem) {
  auto to_utf8 = OpenFromCodePage(866, "UTF-8");
  MemorySink utf8;
  ConvertingSink sink(utf8, *to_utf8);
  // The whole of the input converts, so the sink holds the UTF-8 form of the line.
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
  // After the problem this write adds nothing: the output stays what it was before C9.
  narrow.Write("more");
  narrow.Finish();
  // Everything before the unmappable byte is kept: the first two lines and "c".
  EXPECT_EQ(ascii.bytes(), "a\r\nb\r\nc");
  EXPECT_EQ(narrow.problem().kind, CharsetProblem::Kind::kUnmappable);
  EXPECT_EQ(narrow.problem().code_point, 0x2554u);
  // C9 sits on the third line, after two "\r\n".
  EXPECT_EQ(narrow.problem_line(), 3u);
}

// Every byte of code page 866 has a character: each write is converted
// whole, straight into the sink's own buffer, which grows for a larger
// write and serves the smaller ones after it; a very large write goes in
// pieces.
TEST(ConvertingSink, WritesOfEverySizeOnAPageWithACharacterForEveryByte) {
  // to_utf8 feeds the sink; alone is a separate converter opened by name that produces the
  // expected text in one call.
  auto to_utf8 = OpenFromCodePage(866, "UTF-8");
  auto alone = OpenCharsets("CP866", "UTF-8");
  // The expected text needs CP866 by name, so the test is skipped where the system's converter
  // lacks it.
  if (!alone) GTEST_SKIP() << "CP866 is not known here";
  // The write path under test is the one for a converter that takes any input, so that is asserted
  // first.
  ASSERT_TRUE(to_utf8->TakesAnyInput());
  std::string text;
  // At least 1600 KiB of text: each round adds a line and one byte cycling through 0 to 255, so
  // every byte value, controls included, appears many times.
  for (int i = 0; text.size() < 1600 * 1024; ++i) {
    text += "N: " + kFamily866 + "\r\n";
    text += static_cast<char>(i % 256);
  }
  MemorySink utf8;
  ConvertingSink sink(utf8, *to_utf8);
  std::size_t at = 0;
  // The sizes add up to 1528420 bytes, less than the at least 1638400 of text, so at stays inside
  // it and the last Write takes the remaining 109980 or more; the sizes rise, fall, then jump, so
  // a buffer grown by a large write then serves smaller ones.
  for (std::size_t size : {1u, 70u, 3000u, 270u * 1024, 5u, 64u, 20000u, 1200u * 1024}) {
    sink.Write(text.substr(at, size));
    at += size;
  }
  sink.Write(text.substr(at));
  sink.Finish();
  std::string expected;
  CharsetProblem problem;
  // The expected output converts the whole text in one call, so any seam between the pieced writes
  // would show as a difference.
  ASSERT_EQ(alone->Convert(text, true, expected, problem), text.size());
  EXPECT_EQ(utf8.bytes(), expected);
  EXPECT_EQ(sink.problem().kind, CharsetProblem::Kind::kNone);
}

TEST(ComposeUtf8, ComposesTheLettersOfTheCodePagesPairwise) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"nothing to compose", "D: " + kFamilyUtf8 + "\r\n", "D: " + kFamilyUtf8 + "\r\n"},
      {"e and U+0301", Hex("'Caf' 65 CC 81"), Hex("'Caf' C3 A9")},
      {"й, ё and Ї", Hex("D0 B8 CC 86 D0 B5 CC 88 D0 86 CC 88"), Hex("D0 B9 D1 91 D0 87")},
      {"two marks in turn: ι, U+0308, U+0301 are ΐ", Hex("CE B9 CC 88 CC 81"), Hex("CE 90")},
      {"as far as the table goes: u, U+0308, U+0304 are ü and U+0304", Hex("75 CC 88 CC 84"),
       Hex("C3 BC CC 84")},
      {"a mark at the start, or after a mark that did not compose", Hex("CC 81 'a' CC 9B CC 81"),
       Hex("CC 81 'a' CC 9B CC 81")},
      {"bytes that are no UTF-8 and a letter of three bytes are copied",
       Hex("FF CC 81 E2 80 94 CC 81 C3"), Hex("FF CC 81 E2 80 94 CC 81 C3")},
      {"a line end between letter and mark", Hex("'e' 0A CC 81"), Hex("'e' 0A CC 81")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    ComposeUtf8(c.in, out);
    EXPECT_EQ(ToHex(out), ToHex(c.out));
  }
  // MayCompose is false for Cyrillic with no combining marks and true for "x" followed by CD 80.
  EXPECT_FALSE(MayCompose("D: " + kFamilyUtf8));
  EXPECT_TRUE(MayCompose(Hex("'x' CD 80")));
}

// Every letter of these code pages that has a decomposed form comes back
// from it: the code page's own byte, whether written composed or not.
TEST(ComposeUtf8, EveryComposedLetterOfTheDosPagesConvertsToItsByte) {
  // Each decomposed letter goes through ConvertingSource with its own page, across 866, 437, 850,
  // 852, 1251 and 737, so composition must come before the conversion for it to land on one byte.
  struct Letter {
    int code_page;
    std::string byte;
    std::string decomposed;
  } letters[] = {
      {866, Hex("A9"), Hex("D0 B8 CC 86")},   // й
      {866, Hex("89"), Hex("D0 98 CC 86")},   // Й
      {866, Hex("F1"), Hex("D0 B5 CC 88")},   // ё
      {437, Hex("82"), Hex("65 CC 81")},      // é
      {437, Hex("81"), Hex("75 CC 88")},      // ü
      {437, Hex("A4"), Hex("6E CC 83")},      // ñ
      {850, Hex("B7"), Hex("41 CC 80")},      // À
      {852, Hex("A7"), Hex("7A CC 8C")},      // ž
      {852, Hex("A5"), Hex("61 CC A8")},      // ą
      {1251, Hex("BF"), Hex("D1 96 CC 88")},  // ї
      {737, Hex("E1"), Hex("CE B1 CC 81")},   // ά
  };
  for (const Letter& letter : letters) {
    SCOPED_TRACE(ToHex(letter.decomposed) + " in code page " + std::to_string(letter.code_page));
    auto converter = OpenToCodePage("UTF-8", letter.code_page);
    ASSERT_TRUE(converter);
    // MemorySource offers the whole input, unlike TrickleSource, so the letter and its mark arrive
    // together.
    MemorySource raw(letter.decomposed);
    ConvertingSource source(raw, *converter, true);
    Drained drained = ReadAll(source);
    EXPECT_FALSE(drained.failed);
    EXPECT_EQ(ToHex(drained.bytes), ToHex(letter.byte));
  }
}

TEST(LooksLikeUtf8, TellsUtf8FromCodePageText) {
  struct Case {
    const char* name;
    std::string bytes;
    bool whole;  // else the first block of a longer text
    // An incomplete sequence at the end of a first block still looks like UTF-8, but a byte no
    // UTF-8 can hold does not; text with no multi-byte sequence or byte-order mark, even empty or
    // ASCII only, does not.
    bool looks_like_utf8;
  } cases[] = {
      {"Cyrillic in UTF-8", "D: " + kFamilyUtf8 + "\r\n", true, true},
      {"code page 866", "D: " + kFamily866 + "\r\n", true, false},
      {"ASCII only", "D: Work\r\nN: Bob\r\n", true, false},
      {"empty", "", true, false},
      {"byte-order mark and ASCII",
       "\xEF\xBB\xBF"
       "D: Work\r\n",
       true, true},
      {"byte-order mark alone, a first block", "\xEF\xBB\xBF", false, true},
      {"byte-order mark later", "D: \xEF\xBB\xBF", true, true},  // valid and multi-byte
      {"UTF-8, then a code page byte", "D: " + kFamilyUtf8 + "\x91", true, false},
      {"cut short at the end", "D: " + kEmDash.substr(0, 2), true, false},
      {"cut short at the end of a first block", "D: " + kEmDash.substr(0, 2), false, true},
      {"a code page byte at the end of a first block", "D: " + kFamilyUtf8 + "\x91", false, false},
      {"overlong form", "D: \xC0\x80", true, false},
      {"surrogate", "D: \xED\xA0\x80", true, false},
      {"above U+10FFFF", "D: \xF4\x90\x80\x80", true, false},
      {"four bytes", "D: \xF0\x9F\x98\x80", true, true},
      {"long ASCII run then UTF-8", std::string(100, 'a') + kEmDash, true, true},
      {"UTF-8 after an odd number of ASCII bytes", std::string(13, 'a') + kFamilyUtf8, true, true},
  };
  // The two ASCII-run cases require UTF-8 to be found after a run of any length, even or odd.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LooksLikeUtf8(c.bytes, c.whole), c.looks_like_utf8);
  }
}

// Renders a name through a DosTextWriter into memory and returns the bytes, so a plain '\n' comes
// back as "\r\n", as the NamesAsTheyAre case shows.
std::string Shown(const NameDisplay& display, std::string_view name) {
  MemorySink console;
  DosTextWriter text(console);
  display.Show(name, text);
  return console.bytes();
}

TEST(NameDisplay, ATerminalGetsReadableNamesAndNoControlBytes) {
  const std::string raw = kFamily866 + "\x07\x0C\n\x1B[2J\x7F";
  EXPECT_EQ(Shown(NamesAsTheyAre(), raw), kFamily866 + "\x07\x0C\r\n\x1B[2J\x7F");
  // With no converter the 866 bytes stay, but each control byte (BEL, FF, newline, ESC, DEL)
  // becomes '?', leaving "[2J" as plain text with no escape byte before it.
  EXPECT_EQ(Shown(TerminalNames(nullptr, 866), raw), kFamily866 + "????[2J?");
  EXPECT_EQ(Shown(TerminalNames(OpenFromCodePage(866, "UTF-8"), 866), raw),
            kFamilyUtf8 + "????[2J?");
  // With ASCII as the target, each of the five Cyrillic letters has no form there and shows as one
  // '?'.
  EXPECT_EQ(Shown(TerminalNames(OpenFromCodePage(866, "ASCII"), 866), "A" + kFamily866 + "z"),
            "A?????z");
}

}  // namespace
}  // namespace kv::test
