// The byte streams under every conversion: exact reads that report the end
// of input, padded block reads, and patching what was written.
#include <gtest/gtest.h>

#include <string>

#include "common/io/byte_io.h"

namespace kv {
namespace {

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

TEST(ByteReader, PaddedReadsGiveExactlyTheBytesWhateverTheBuffer) {
  // Strings of these lengths laid end to end, each of its own letter, read
  // through buffers smaller and larger than a block.
  const std::size_t lengths[] = {0, 1, 63, 64, 65, 255, 2, 64};
  std::string bytes;
  char letter = 'a';
  for (std::size_t length : lengths) bytes.append(length, letter++);
  for (std::size_t buffer_size : {3u, 64u, 65u, 100u, 4096u}) {
    MemorySource source(bytes);
    ByteReader reader(source, buffer_size);
    std::uint64_t position = 0;
    letter = 'a';
    for (std::size_t length : lengths) {
      char out[256];
      ASSERT_TRUE(reader.ReadPadded(out, length)) << buffer_size << " " << length;
      EXPECT_EQ(std::string(out, length), std::string(length, letter++)) << buffer_size;
      EXPECT_EQ(reader.position(), position += length);
    }
    char out[256];
    EXPECT_FALSE(reader.ReadPadded(out, 1));
    EXPECT_EQ(reader.position(), bytes.size());
  }
}

TEST(ByteReader, APaddedReadPastTheEndConsumesWhatCame) {
  const std::string bytes(100, 'z');
  MemorySource source(bytes);
  ByteReader reader(source);
  char out[256];
  ASSERT_TRUE(reader.ReadPadded(out, 40));
  EXPECT_FALSE(reader.ReadPadded(out, 61));
  EXPECT_EQ(reader.position(), 100u);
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
