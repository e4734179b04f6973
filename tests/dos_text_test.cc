#include "common/dos_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/byte_io.h"

namespace kv {
namespace {

TEST(DosTextWriter, EndsLinesWithCrLfAndWritesEveryLfAsCrLf) {
  MemorySink sink;
  DosTextWriter text(sink);
  text.Line("a\nb\rc\x1A");
  text.Line();
  text.Write("\n");
  EXPECT_EQ(sink.bytes(), std::string("a\r\nb\rc\x1A\r\n\r\n\r\n"));
}

std::string ReadText(std::string_view bytes) {
  MemorySource source(bytes);
  ByteReader reader(source, 3);  // a tiny buffer exercises the refills
  DosTextReader text(reader);
  std::string out;
  for (int byte = text.Get(); byte != DosTextReader::kEnd; byte = text.Get()) {
    out.push_back(static_cast<char>(byte));
  }
  EXPECT_TRUE(text.ended());
  EXPECT_EQ(text.Get(), DosTextReader::kEnd);
  return out;
}

TEST(DosTextReader, DropsEveryCrAndStopsAtEndOfTextMark) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"ab\r\ncd\r\n", "ab\ncd\n"},
      {"a\rb\r\r", "ab"},
      {std::string("one\x1Atwo", 7), "one"},
      {std::string("\x1A", 1), ""},
      {std::string("x\0y", 3), std::string("x\0y", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadText(c.in), c.out) << c.in;
}

TEST(ByteReader, ExactReadsReportTheEndAndCountWhatCame) {
  MemorySource source("\x01\x02\x03");
  ByteReader reader(source, 2);
  std::uint16_t word = 0;
  ASSERT_TRUE(reader.ReadWord(word));
  EXPECT_EQ(word, 0x0201);
  char rest[2];
  EXPECT_FALSE(reader.Read(rest, 2));
  EXPECT_EQ(reader.position(), 3u);
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(reader.Get(), ByteReader::kEnd);
}

TEST(MemorySink, PatchOverwritesInPlace) {
  MemorySink sink;
  sink.Write("abcdef");
  sink.PatchAt(2, "XY", 2);
  EXPECT_EQ(sink.bytes(), "abXYef");
  EXPECT_EQ(sink.Position(), 6u);
}

}  // namespace
}  // namespace kv
