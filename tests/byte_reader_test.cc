// The byte streams under every conversion: exact reads that report the end
// of input, padded block reads, and patching what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "common/io/byte_io.h"
#include "tests/support/trickle_source.h"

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

// A source that hands out `bytes` in reads of at most `chunk` bytes and
// notes each read whose destination does not lie at the bytes' place in
// their page of the input.
class PlacementSource : public ByteSource {
 public:
  PlacementSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    const std::size_t count = std::min({capacity, chunk_, bytes_.size() - handed_});
    if (count > 0 && reinterpret_cast<std::uintptr_t>(buffer) % PageBuffer::kPage !=
                         handed_ % PageBuffer::kPage) {
      ++misplaced;
    }
    std::memcpy(buffer, bytes_.data() + handed_, count);
    handed_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  int misplaced = 0;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t handed_ = 0;
};

TEST(ByteReader, ReadsLandAtTheirPlaceInAPageWhateverIsGathered) {
  // Records of odd lengths, each gathered whole before it is used, through
  // sources that give whole and short reads.
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < 300 * 1024; ++i) {
    bytes.append(1 + (i * 37) % 3000, static_cast<char>('a' + i % 26));
  }
  for (std::size_t chunk : {std::size_t{100000}, std::size_t{4099}, std::size_t{777}}) {
    PlacementSource source(bytes, chunk);
    ByteReader reader(source, 8192);
    std::string got;
    for (std::size_t i = 0; got.size() < bytes.size(); ++i) {
      const std::size_t want =
          std::min<std::size_t>(1 + (i * 37) % 3000, bytes.size() - got.size());
      const std::uint8_t* at = nullptr;
      ASSERT_GE(reader.BufferedAtLeast(want, at), want) << chunk;
      got.append(reinterpret_cast<const char*>(at), want);
      reader.Skip(want);
    }
    EXPECT_EQ(got, bytes) << chunk;
    EXPECT_EQ(source.misplaced, 0) << chunk;
  }
}

TEST(MemorySink, PatchOverwritesInPlace) {
  MemorySink sink;
  sink.Write("abcdef");
  sink.PatchAt(2, "XY", 2);
  EXPECT_EQ(sink.bytes(), "abXYef");
  EXPECT_EQ(sink.Position(), 6u);
}

// Hands out its bytes a few at a time, then fails (EIO) instead of ending.
using test::FailsAfter;

// A failed read stays failed, however often the reader is asked again, by
// whichever of its reads met it.
TEST(ByteReader, AFailedReadStaysFailed) {
  for (bool gathered : {false, true}) {
    SCOPED_TRACE(gathered);
    FailsAfter source("abcdefg", 3);
    ByteReader reader(source, ByteReader::kMinBufferSize);
    const std::uint8_t* bytes = nullptr;
    if (gathered) {
      EXPECT_EQ(reader.BufferedAtLeast(ByteReader::kMinBufferSize, bytes), 7u);
      reader.Skip(7);
    }
    while (reader.Get() != ByteReader::kEnd) continue;
    EXPECT_EQ(reader.error(), 5);
    EXPECT_EQ(reader.Get(), ByteReader::kEnd);
    EXPECT_EQ(reader.Buffered(bytes), 0u);
    EXPECT_EQ(reader.error(), 5);
  }
}

// Everything `source` hands out, and how it stopped (0 or -1).
std::pair<std::string, std::ptrdiff_t> Drain(ByteSource& source) {
  std::string bytes;
  std::uint8_t buffer[2];
  while (true) {
    const std::ptrdiff_t got = source.Read(buffer, sizeof buffer);
    if (got <= 0) return {bytes, got};
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
  }
}

TEST(LookAheadSource, HandsOutTheStartThenTheRestAndStopsAsTheSourceDid) {
  struct Case {
    const char* name;
    std::size_t look;
    bool fails;
    std::string start;
    bool whole;
  } cases[] = {
      {"a look shorter than the source", 4, false, "abcd", false},
      {"a look as long as the source: its end is not seen yet", 7, false, "abcdefg", false},
      {"a look past the end", 10, false, "abcdefg", true},
      {"a look past a failure", 10, true, "abcdefg", true},
      {"a look that stops short of a failure", 5, true, "abcde", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource ends("abcdefg");
    FailsAfter fails("abcdefg", 3);
    ByteSource& raw = c.fails ? static_cast<ByteSource&>(fails) : ends;
    LookAheadSource source(raw, c.look);
    EXPECT_EQ(source.start(), c.start);
    EXPECT_EQ(source.whole(), c.whole);
    const auto [bytes, stop] = Drain(source);
    EXPECT_EQ(bytes, "abcdefg");
    EXPECT_EQ(stop, c.fails ? -1 : 0);
    EXPECT_EQ(source.error(), c.fails ? 5 : 0);
  }
}

// ReadAll appends to what is there, in reads of any size, up to its limit,
// and keeps what came before a failed read.
TEST(ReadAll, AppendsToTheEndOrTheLimitAndKeepsWhatCameBeforeAFailure) {
  const std::string bytes(200 * 1024 + 7, 'x');
  for (const std::size_t limit : {std::string::npos, std::size_t{1}, std::size_t{64 * 1024 + 3}}) {
    SCOPED_TRACE(limit);
    MemorySource source(bytes);
    std::string read = "ab";
    EXPECT_EQ(ReadAll(source, read, limit), 0);
    // The limit counts what was there: under it nothing is read.
    const std::string all = "ab" + bytes;
    EXPECT_TRUE(read == all.substr(0, std::max<std::size_t>(limit, 2))) << read.size();
  }
  FailsAfter fails("abcdefg", 3);
  std::string read;
  EXPECT_EQ(ReadAll(fails, read), 5);
  EXPECT_EQ(read, "abcdefg");
}

}  // namespace
}  // namespace kv
