// The tables that convert between a single-byte code page and UTF-8 give
// exactly what the platform's converter alone gives: the same bytes, the
// same count of input used, the same problem named.
#include "common/charset/charset_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/charset/charset.h"
#include "common/charset/utf8.h"
#include "common/charset/utf8_block_avx2.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using test::Hex;

struct Outcome {
  std::size_t used = 0;
  std::string out;
  CharsetProblem problem;
};

Outcome Convert(CharsetConverter& converter, const std::string& in, bool at_end) {
  Outcome outcome;
  outcome.out = "kept:";  // what was there before is kept
  outcome.used = converter.Convert(in, at_end, outcome.out, outcome.problem);
  return outcome;
}

std::string Describe(const Outcome& outcome) {
  return "used " + std::to_string(outcome.used) + ", out " + HexBytesText(outcome.out) +
         ", problem " + std::to_string(static_cast<int>(outcome.problem.kind)) + " " +
         HexBytesText(outcome.problem.bytes) + " " + CodePointText(outcome.problem.code_point);
}

// The pages users keep phone books in, and the Windows pages of the same
// alphabets.
const int kPages[] = {437,  737, 850, 852, 855,  857,  860,  861,  862,  863,
                      1125, 865, 866, 869, 1250, 1251, 1252, 1253, 1254, 1257};

std::string Page(int number) { return "CP" + std::to_string(number); }

std::string Utf8(char32_t code_point) {
  char bytes[4];
  return std::string(bytes, EncodeUtf8(code_point, bytes));
}

// The roads from UTF-8: the widest the processor has, and the portable one.
const TableRoad kRoads[] = {TableRoad::kWidest, TableRoad::kPortable};
const char* RoadName(TableRoad road) { return road == TableRoad::kWidest ? "widest" : "portable"; }

// Converters made while it lives take `road`.
class RoadChosen {
 public:
  explicit RoadChosen(TableRoad road) { ChooseTableRoad(road); }
  ~RoadChosen() { ChooseTableRoad(TableRoad::kWidest); }
  RoadChosen(const RoadChosen&) = delete;
  RoadChosen& operator=(const RoadChosen&) = delete;
};

class CharsetTable : public ::testing::TestWithParam<int> {};

TEST_P(CharsetTable, EveryByteOfThePageToUtf8) {
  const int page = GetParam();
  auto table = OpenFromCodePage(page, "UTF-8");
  auto alone = OpenCharsets(Page(page), "UTF-8");
  if (!table || !alone) GTEST_SKIP() << Page(page) << " is not known here";
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    all += one;
    std::string twice = "x";
    twice.append(2, one[0]);
    for (const std::string& text : {one, one + "ab", twice}) {
      EXPECT_EQ(Describe(Convert(*table, text, true)), Describe(Convert(*alone, text, true)))
          << Page(page) << " byte " << HexBytesText(one);
    }
  }
  // All of them at once, in blocks as the listing writer hands them over.
  for (std::size_t repeat = 0; repeat < 3; ++repeat) all += all;
  EXPECT_EQ(Describe(Convert(*table, all, false)), Describe(Convert(*alone, all, false)))
      << Page(page);
}

// Long texts in the page, where whole blocks of 64 bytes go a lane of 16 at
// a time: a byte of each kind (ASCII, each length of UTF-8 the page gives,
// each byte the page leaves undefined) at every place around the lane ends
// of the first two blocks and the text's end, between lanes all ASCII and
// lanes of the page's own letters; at the start of a run, and again once a
// run has converted enough text outside ASCII to take two bytes a look.
TEST_P(CharsetTable, LongPageTextsAtEveryPlaceAroundTheLaneEnds) {
  const int page = GetParam();
  auto table = OpenFromCodePage(page, "UTF-8");
  auto alone = OpenCharsets(Page(page), "UTF-8");
  if (!table || !alone) GTEST_SKIP() << Page(page) << " is not known here";
  std::string probes = "\n";
  std::string letters;  // bytes the page has a character for
  std::size_t lengths_seen[4] = {};
  for (int byte = 0x80; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const Outcome converted = Convert(*alone, one, true);
    if (converted.problem.kind != CharsetProblem::Kind::kNone) {
      probes += one;
      continue;
    }
    letters += one;
    const std::size_t length = converted.out.size() - 5;  // after "kept:"
    if (length < 4 && lengths_seen[length]++ == 0) probes += one;
  }
  if (letters.empty()) GTEST_SKIP() << Page(page) << " has no letters";
  std::string filler;
  for (std::size_t i = 0; filler.size() < 400; ++i) {
    filler += "N: 8 (4838) 600-24-80\r\n";  // a lane or more of ASCII
    for (std::size_t j = 0; j < 9 + i % 5; ++j) filler += letters[(i * 7 + j) % letters.size()];
    filler += ' ';
  }
  std::string warm_up;  // every letter of the page, in more blocks than a run takes to warm up
  while (warm_up.size() < 1024 * 1024) warm_up += letters + filler;
  for (const bool warm : {false, true}) {
    if (warm) {
      ASSERT_EQ(Describe(Convert(*table, warm_up, false)),
                Describe(Convert(*alone, warm_up, false)));
    }
    for (const char probe : probes) {
      for (std::size_t place = 0; place <= 140; ++place) {
        std::string text = filler.substr(0, place) + probe + filler.substr(place);
        for (const std::string& cut : {text, text.substr(0, 130), text.substr(0, place + 1)}) {
          for (bool at_end : {false, true}) {
            const Outcome expected = Convert(*alone, cut, at_end);
            const Outcome got = Convert(*table, cut, at_end);
            if (Describe(got) != Describe(expected)) {
              ADD_FAILURE() << Page(page) << (warm ? " warm" : "") << " byte "
                            << HexBytesText(std::string(1, probe)) << " at " << place << " of "
                            << cut.size() << (at_end ? " at the end" : "") << ": " << Describe(got)
                            << " instead of " << Describe(expected);
              return;
            }
          }
        }
      }
    }
  }
}

// A page with a character for every byte converts any text: straight into
// a buffer (ConvertAll), texts of every length around the block ends, cold
// and once a run takes two bytes a look, give what the converter alone
// gives. A page that leaves a byte undefined does not say it takes any
// input.
TEST_P(CharsetTable, AnyTextStraightIntoABufferAsTheConverterAlone) {
  const int page = GetParam();
  auto table = OpenFromCodePage(page, "UTF-8");
  auto alone = OpenCharsets(Page(page), "UTF-8");
  if (!table || !alone) GTEST_SKIP() << Page(page) << " is not known here";
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  const bool all_defined =
      Convert(*alone, every_byte, true).problem.kind == CharsetProblem::Kind::kNone;
  ASSERT_EQ(table->TakesAnyInput(), all_defined) << Page(page);
  if (!all_defined) return;
  std::string text;
  for (std::size_t i = 0; text.size() < 600; ++i) {
    text += every_byte.substr(i * 37 % 256, 1 + i % 23);
    text += "T: 8 (4838) 600-24-80\r\n";
  }
  const auto straight = [&table](const std::string& in) {
    std::string out(
        CharsetConverter::kMostPerInputByte * in.size() + CharsetConverter::kConvertSlack, '\0');
    out.resize(table->ConvertAll(in, out.data()));
    return out;
  };
  std::string warm_up;
  while (warm_up.size() < 1024 * 1024) warm_up += text;
  for (const bool warm : {false, true}) {
    if (warm) {
      ASSERT_EQ(straight(warm_up), Convert(*alone, warm_up, false).out.substr(5));
    }
    for (std::size_t size = 0; size <= text.size(); size += size < 200 ? 1 : 97) {
      const std::string in = text.substr(text.size() - size);
      ASSERT_EQ(HexBytesText(straight(in)), HexBytesText(Convert(*alone, in, true).out.substr(5)))
          << Page(page) << (warm ? " warm" : "") << ", " << size << " bytes";
    }
  }
}

TEST_P(CharsetTable, EveryCharacterOfTheBasicPlaneFromUtf8) {
  const int page = GetParam();
  auto table = OpenToCodePage("UTF-8", page);
  auto alone = OpenCharsets("UTF-8", Page(page));
  if (!table || !alone) GTEST_SKIP() << Page(page) << " is not known here";
  for (char32_t code_point = 0; code_point < 0x10000; ++code_point) {
    if (code_point >= 0xD800 && code_point < 0xE000) continue;  // no character
    const std::string text = "a" + Utf8(code_point) + "b";
    const Outcome expected = Convert(*alone, text, true);
    const Outcome got = Convert(*table, text, true);
    if (got.used != expected.used || got.out != expected.out ||
        got.problem.kind != expected.problem.kind || got.problem.bytes != expected.problem.bytes ||
        got.problem.code_point != expected.problem.code_point) {
      ADD_FAILURE() << Page(page) << " " << CodePointText(code_point) << ": " << Describe(got)
                    << " instead of " << Describe(expected);
      break;
    }
  }
}

// Sequences that are not characters, cut short at the end of a block or of
// the text, and characters past the basic plane.
TEST_P(CharsetTable, BadAndCutShortUtf8AsTheConverterAlone) {
  const int page = GetParam();
  auto table = OpenToCodePage("UTF-8", page);
  auto alone = OpenCharsets("UTF-8", Page(page));
  if (!table || !alone) GTEST_SKIP() << Page(page) << " is not known here";
  const std::vector<std::string> texts = {
      Hex("'ab' D0"),
      Hex("'ab' D0 'c'"),
      Hex("D0 D0 90"),
      Hex("C0 80 'x'"),
      Hex("C1 BF"),
      Hex("E0 80 80"),
      Hex("ED A0 80"),
      Hex("E2 94"),
      Hex("E2 94 'x'"),
      Hex("F0 9F 98 80 'x'"),
      Hex("F0 9F 98"),
      Hex("F8 88 80 80 80"),
      Hex("80 'x'"),
      Hex("BF BF BF BF BF"),
      Hex("FF"),
      Hex("'ok' C3 A9 'ok'"),
      Hex("E2 95 94 E2 95 90"),
      Hex("D0 98 CC 86"),
  };
  for (const std::string& text : texts) {
    for (bool at_end : {false, true}) {
      EXPECT_EQ(Describe(Convert(*table, text, at_end)), Describe(Convert(*alone, text, at_end)))
          << Page(page) << " " << HexBytesText(text) << (at_end ? " at the end" : "");
    }
  }
}

// The page's characters of two UTF-8 bytes and of three (box drawing and
// the like), as the page itself has them.
struct PageCharacters {
  std::vector<std::string> two, three;
};
PageCharacters CharactersOf(int page) {
  PageCharacters found;
  auto to_utf8 = OpenCharsets(Page(page), "UTF-8");
  if (!to_utf8) return found;
  for (int byte = 0x80; byte < 256; ++byte) {
    const Outcome one = Convert(*to_utf8, std::string(1, static_cast<char>(byte)), true);
    if (one.problem.kind != CharsetProblem::Kind::kNone) continue;
    const std::string utf8 = one.out.substr(5);  // after "kept:"
    if (utf8.size() == 2) found.two.push_back(utf8);
    if (utf8.size() == 3) found.three.push_back(utf8);
  }
  return found;
}

// Long texts, where whole blocks of 64 bytes go through the wide table (or
// 32 bytes at a time with AVX2), on every road: a
// sequence under test at every place around the first two block ends (a
// character cut by the end, a stray continuation, a lead without one, a
// character the page lacks), in text of ASCII and the page's own
// characters, with more text after it; and runs of 3-byte characters that
// send the conversion to the scalar road and back.
void LongTextsAtEveryPlaceAroundTheBlockEnds(int page, TableRoad road) {
  const RoadChosen chosen(road);
  auto table = OpenToCodePage("UTF-8", page);
  auto alone = OpenCharsets("UTF-8", Page(page));
  if (!table || !alone) GTEST_SKIP() << Page(page) << " is not known here";
  const PageCharacters characters = CharactersOf(page);
  if (characters.two.empty()) GTEST_SKIP() << Page(page) << " has no 2-byte characters";
  std::string filler;
  for (std::size_t i = 0; filler.size() < 300; ++i) {
    filler += i % 3 == 0 ? std::string("a ") : characters.two[i % characters.two.size()];
  }
  std::vector<std::string> probes = {
      characters.two.front(), characters.two.back(), Hex("80"),    Hex("D0 'x'"),   Hex("C1 BF"),
      Hex("E2 94"),           Hex("F0 9F 98 80"),    Utf8(0x4E2D), Hex("ED A0 80"), "\r\n",
  };
  if (!characters.three.empty()) probes.push_back(characters.three.front());
  // A run takes the wide table once it has converted some pages of text
  // outside ASCII: these, as the same text again and again.
  std::string warm_up;
  while (warm_up.size() < 64 * 1024) warm_up += filler;
  ASSERT_EQ(Describe(Convert(*table, warm_up, false)), Describe(Convert(*alone, warm_up, false)));
  for (const std::string& probe : probes) {
    for (std::size_t place = 56; place <= 136; ++place) {
      if (place > 72 && place < 120) continue;
      // The filler cut at a character's start, so that the probe lands at
      // `place` or just after it.
      std::size_t cut = place;
      while ((static_cast<unsigned char>(filler[cut]) & 0xC0) == 0x80) ++cut;
      std::string text = filler.substr(0, cut);
      text += probe;
      text += filler;
      for (bool at_end : {false, true}) {
        const Outcome expected = Convert(*alone, text, at_end);
        const Outcome got = Convert(*table, text, at_end);
        if (Describe(got) != Describe(expected)) {
          ADD_FAILURE() << Page(page) << " " << HexBytesText(probe) << " at " << cut
                        << (at_end ? " at the end" : "") << ": " << Describe(got) << " instead of "
                        << Describe(expected);
          return;
        }
      }
    }
  }
  if (characters.three.empty()) return;
  // Bursts of 3-byte characters between long stretches of the others.
  std::string mixed;
  for (int round = 0; round < 40; ++round) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(round % 7); ++i) {
      mixed += characters.three[i % characters.three.size()];
    }
    mixed += filler.substr(0, static_cast<std::size_t>(round) * 61 % filler.size());
    for (std::size_t i = 0; i < 64 * static_cast<std::size_t>(round % 5); ++i) {
      mixed += characters.two[i % characters.two.size()];
    }
  }
  EXPECT_EQ(Describe(Convert(*table, mixed, true)), Describe(Convert(*alone, mixed, true)))
      << Page(page);
}

TEST_P(CharsetTable, LongTextsAtEveryPlaceAroundTheBlockEnds) {
  for (const TableRoad road : kRoads) {
    SCOPED_TRACE(RoadName(road));
    LongTextsAtEveryPlaceAroundTheBlockEnds(GetParam(), road);
  }
}

// Texts of the page's commonest characters, dense in what the roads must
// leave to the general converter (each kind of problem, longer sequences,
// characters of other leads), cut at every length around the first block
// ends, on every road.
TEST_P(CharsetTable, DenseMixesOnEveryRoad) {
  const int page = GetParam();
  const PageCharacters characters = CharactersOf(page);
  if (characters.two.empty()) GTEST_SKIP() << Page(page) << " has no 2-byte characters";
  // The 2-byte characters of the lead most of them share, and the others.
  std::map<char, std::vector<std::string>> by_lead;
  for (const std::string& two : characters.two) by_lead[two[0]].push_back(two);
  const auto commonest = std::max_element(by_lead.begin(), by_lead.end(), [](auto& a, auto& b) {
                           return a.second.size() < b.second.size();
                         })->second;
  std::vector<std::string> rare = {Hex("80"),          Hex("C3"),    Hex("FF"),    Hex("C1 BF"),
                                   Hex("F0 9F 98 80"), Utf8(0x4E2D), Hex("E2 94"), Hex("00")};
  rare.insert(rare.end(), characters.two.begin(), characters.two.end());
  rare.insert(rare.end(), characters.three.begin(), characters.three.end());
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (const TableRoad road : kRoads) {
    const RoadChosen chosen(road);
    auto table = OpenToCodePage("UTF-8", page);
    auto alone = OpenCharsets("UTF-8", Page(page));
    if (!table || !alone) GTEST_SKIP() << Page(page) << " is not known here";
    for (int round = 0; round < 80; ++round) {
      std::string text;
      while (text.size() < 200) {
        const std::uint32_t kind = next(100);
        if (kind < 40) {
          text += static_cast<char>(' ' + next(95));
        } else if (kind < 97u - static_cast<std::uint32_t>(round % 4) * 8) {
          text += commonest[next(static_cast<std::uint32_t>(commonest.size()))];
        } else {
          text += rare[next(static_cast<std::uint32_t>(rare.size()))];
        }
      }
      for (std::size_t length = 60; length <= text.size(); length += length < 140 ? 1 : 13) {
        const std::string cut = text.substr(0, length);
        for (bool at_end : {false, true}) {
          const Outcome expected = Convert(*alone, cut, at_end);
          const Outcome got = Convert(*table, cut, at_end);
          if (Describe(got) != Describe(expected)) {
            ADD_FAILURE() << Page(page) << " " << RoadName(road) << " " << HexBytesText(cut)
                          << (at_end ? " at the end" : "") << ": " << Describe(got)
                          << " instead of " << Describe(expected);
            return;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, CharsetTable, ::testing::ValuesIn(kPages),
                         [](const auto& page) { return Page(page.param); });

// The AVX2 block alone, with one row (lead D0: U+0400 to U+043F, the
// continuation's low six bits written as the page's byte 0x80 + them): what
// it takes and writes, and the blocks it leaves to the scalar loop.
TEST(Utf8BlockAvx2, TakesAnswersOrLeavesTheBlock) {
  if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
  LeadRows rows;
  rows.count = 1;
  rows.leads[0] = 0xD0;
  for (unsigned low = 0; low < 64; ++low) {
    if (low == 0x3F) continue;  // U+043F left to the general converter
    rows.quarters[0][low >> 4][low & 0x0F] = static_cast<std::uint8_t>(0x80 + low);
    rows.quarters[0][low >> 4][(low & 0x0F) + 16] = static_cast<std::uint8_t>(0x80 + low);
  }
  const std::string ascii(64, 'a');
  const std::string letter = Hex("D0 90");  // U+0410: byte 0x90
  struct Case {
    std::string block;  // 65 bytes: the block and the byte after it
    std::size_t taken;
    std::string written;
  };
  const Case cases[] = {
      {ascii + "b", 64, ascii},
      {letter + ascii.substr(2) + "b", 64, Hex("90") + ascii.substr(2)},
      {ascii.substr(1) + letter, 65, ascii.substr(1) + Hex("90")},  // ends past the block
      {ascii.substr(2) + letter + "b", 64, ascii.substr(2) + Hex("90")},
      {Hex("90") + ascii, 0, ""},                                      // a continuation first
      {Hex("D0 'a'") + ascii.substr(1), 0, ""},                        // a lead without one
      {Hex("D1 80") + ascii.substr(1), 0, ""},                         // a lead with no row
      {Hex("D0 BF") + ascii.substr(1), 0, ""},                         // a character left over
      {Hex("E2 94 A4") + ascii.substr(2), 0, ""},                      // a longer sequence
      {ascii.substr(0, 40) + Hex("80") + ascii.substr(0, 24), 0, ""},  // a stray continuation
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.block.size(), 65u);
    char out[64 + 8] = {};
    std::size_t written = 99;
    const std::size_t taken =
        Utf8BlockAvx2(reinterpret_cast<const std::uint8_t*>(c.block.data()), rows, out, written);
    EXPECT_EQ(taken, c.taken) << HexBytesText(c.block);
    if (taken != 0) {
      EXPECT_EQ(HexBytesText(std::string(out, written)), HexBytesText(c.written));
    }
  }
}

// A page whose lower half is not ASCII (EBCDIC) is not one for the tables.
TEST(CharsetTableChoice, OnlyPagesAsciiInTheLowerHalf) {
  CodePageCharacters characters;
  for (std::size_t byte = 0; byte < 256; ++byte) characters[byte] = static_cast<char32_t>(byte);
  EXPECT_TRUE(IsAsciiBased(characters));
  characters['A'] = 0x391;
  EXPECT_FALSE(IsAsciiBased(characters));
}

}  // namespace
}  // namespace kv
