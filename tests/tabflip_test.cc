// Unit tests of the table reversal and of Tabflip's screen.
#include "xlt/tabflip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "xlt/pair_swap.h"
#include "xlt/tabflip_screen.h"
#include "xlt/table_check.h"

namespace kv::xlt {
namespace {

using test::Hex;
using test::ToHex;

std::string Reverse(std::string_view table, std::size_t buffer_size) {
  MemorySource source(table);
  ByteReader in(source, buffer_size);
  MemorySink out;
  const ReverseResult result = ReverseTable(in, out);
  EXPECT_EQ(result.status, ReverseResult::Status::kOk);
  return out.bytes();
}

struct ReversalCase {
  const char* name;
  const char* input;   // hex
  const char* output;  // hex
};

const ReversalCase kReversalCases[] = {
    {"empty table", "", ""},
    {"pairs swapped in order", "80 41 81 42", "41 80 42 81"},
    {"one code both ways", "80 41 41 80", "41 80 80 41"},
    {"CR LF pair dropped", "80 41 0D 0A 81 42", "41 80 42 81"},
    {"CR LF alone gives nothing", "0D 0A", ""},
    {"LF CR is an ordinary pair", "0A 0D", "0D 0A"},
    {"CR LF across two pairs kept", "41 0D 0A 42", "0D 41 42 0A"},
    {"CR CR and LF LF kept", "0D 0D 0A 0A", "0D 0D 0A 0A"},
    {"1A starting a pair ends the table", "80 41 1A 42 81 43", "41 80"},
    {"1A first of all", "1A 41 80 41", ""},
    {"1A after a dropped CR LF", "0D 0A 1A 41 80 41", ""},
    {"1A second is ordinary", "80 1A 81 42", "1A 80 42 81"},
    {"1A 1A ends", "80 41 1A 1A", "41 80"},
    {"odd length pairs the last byte with 1A", "80 41 85", "41 80 1A 85"},
    {"lone CR pairs with 1A", "0D", "1A 0D"},
    {"lone 1A is the end", "80 41 1A", "41 80"},
};

TEST(ReverseTable, ReadingRules) {
  for (const ReversalCase& c : kReversalCases) {
    // Tiny buffers make every pair and every look-ahead cross a refill.
    for (std::size_t buffer_size : {1u, 3u, 4096u}) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer_size));
      EXPECT_EQ(ToHex(Reverse(Hex(c.input), buffer_size)), c.output);
    }
  }
}

// Long enough to fill the reversal's output blocks several times, with a
// dropped pair and an odd last byte at the end.
TEST(ReverseTable, LongTableStreamsThrough) {
  const int kPairs = 100003;
  std::string input, expected;
  for (int i = 0; i < kPairs; ++i) {
    const char first = static_cast<char>(0x80 + i % 0x80);
    const char second = static_cast<char>(i % 0x100);
    input += {first, second};
    expected += {second, first};
  }
  input += Hex("0D 0A 7F");
  expected += Hex("1A 7F");
  EXPECT_EQ(Reverse(input, 64 * 1024), expected);
  EXPECT_EQ(Reverse(input, 333), expected);
}

// The reading rules pair by pair, as plainly as they can be written: what
// the reversal must give, however it goes about it.
std::string ReverseByTheRules(std::string_view table) {
  std::string out;
  for (std::size_t i = 0; i < table.size() && table[i] != '\x1A'; i += 2) {
    const char first = table[i];
    const char second = i + 1 < table.size() ? table[i + 1] : '\x1A';
    if (first == '\r' && second == '\n') continue;
    out += {second, first};
  }
  return out;
}

// Tables made mostly of CR, LF and 0x1A, so that end marks, CR LF pairs and
// their near misses (LF CR, CR CR, 1A second) fall at every place of the
// four pairs that are reversed together; up to a few blocks of 64 long, so
// that every pair of a block is checked.
std::vector<std::string> DenseTables() {
  const char bytes[] = {'\r', '\n', '\x1A', 'A', '\x80', '\r', '\n', '\x0D'};
  unsigned state = 7;
  std::vector<std::string> tables;
  for (int table_number = 0; table_number < 300; ++table_number) {
    std::string table;
    const int length = table_number % 97 + (table_number % 3) * 97;
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      // 0x1A rarely first in a pair, or the tables would all be short.
      char byte = bytes[(state >> 16) % sizeof bytes];
      if (byte == '\x1A' && i % 2 == 0 && (state >> 8) % 8 != 0) byte = 'B';
      table.push_back(byte);
    }
    tables.push_back(table);
  }
  return tables;
}

TEST(ReverseTable, DenseSpecialBytesAtEveryPlaceOfAWord) {
  for (const std::string& table : DenseTables()) {
    const std::string expected = ReverseByTheRules(table);
    for (std::size_t buffer_size : {1u, 3u, 8u, 9u, 63u, 64u, 65u, 66u, 130u, 4096u}) {
      ASSERT_EQ(ToHex(Reverse(table, buffer_size)), ToHex(expected))
          << "input " << ToHex(table) << ", buffer " << buffer_size;
    }
  }
}

// The reports on a table (--check, --dump) read the pairs that the reversal
// reverses: the reverse built from ReadTable's steps is the reversal's
// output, and an end mark or CR LF pair is reported where the reversal
// meets one.
TEST(ReverseTable, ReadTableReadsThePairsItReverses) {
  std::vector<std::string> tables = DenseTables();
  for (const ReversalCase& c : kReversalCases) tables.push_back(Hex(c.input));
  for (const std::string& table : tables) {
    MemorySource source(table);
    ByteReader reader(source, 3);
    std::string reversed;
    std::uint64_t next_offset = 0;
    ReadTable(reader, [&](const TableEvent& event) {
      EXPECT_EQ(event.offset, next_offset);
      next_offset += 2;
      const bool lone = event.offset + 1 == table.size();
      EXPECT_EQ(event.kind == TableEvent::Kind::kOddByte, lone);
      switch (event.kind) {
        case TableEvent::Kind::kPair:
        case TableEvent::Kind::kOddByte:
          reversed +=
              {static_cast<char>(event.pair.replacement), static_cast<char>(event.pair.code)};
          break;
        case TableEvent::Kind::kCrLf:
          EXPECT_EQ(table.substr(event.offset, 2), "\r\n");
          break;
        case TableEvent::Kind::kEndMark:
          EXPECT_EQ(table[event.offset], '\x1A');
          EXPECT_EQ(event.bytes_after, table.size() - event.offset - 1);
          break;
      }
    });
    ASSERT_EQ(ToHex(reversed), ToHex(Reverse(table, 4096))) << "input " << ToHex(table);
  }
}

// The swapping of plain blocks, each implementation this machine can run,
// against the rule pair by pair: buffers of a few blocks dense in CR, LF
// and 1A, so that a pair needing care (and its near misses: LF CR, CR CR,
// 1A second) falls at every place of a block, or in none; swapped into a
// buffer of their own, and where they lie two bytes further on, as the
// reversal does after a dropped pair.
using SwapBlocks = std::size_t (*)(const std::uint8_t*, std::uint8_t*, std::size_t);

void CheckSwapBlocks(SwapBlocks swap_blocks) {
  const std::uint8_t pool[] = {'\r', '\n', 0x1A, 'A', 0x80, 0xFF, 0x0A, 0x0D};
  unsigned state = 5;
  for (std::size_t round = 0; round < 3000; ++round) {
    const std::size_t size = round % 5 * kScanBlock + round % 3 * 21;
    std::vector<std::uint8_t> bytes(size + 2);
    for (std::uint8_t& byte : bytes) {
      state = state * 1103515245u + 12345u;
      // Mostly plain, so that many blocks have no pair that needs care.
      byte = (state >> 16) % 97 < 3 ? pool[(state >> 8) % sizeof pool] : 'B';
    }
    const auto plain = [&bytes](std::size_t at) {  // a whole block of plain pairs
      for (std::size_t pair = at; pair < at + kScanBlock; pair += 2) {
        if (StepAt(bytes[2 + pair], bytes[2 + pair + 1]) != PairStep::kPair) return false;
      }
      return true;
    };
    std::size_t expected = 0;
    while (size - expected >= kScanBlock && plain(expected)) expected += kScanBlock;
    std::vector<std::uint8_t> apart(size);
    ASSERT_EQ(swap_blocks(bytes.data() + 2, apart.data(), size), expected) << "round " << round;
    for (std::size_t i = 0; i < expected; ++i) ASSERT_EQ(apart[i], bytes[2 + (i ^ 1)]) << i;
    const std::vector<std::uint8_t> before = bytes;
    ASSERT_EQ(swap_blocks(bytes.data() + 2, bytes.data(), size), expected);
    for (std::size_t i = 0; i < expected; ++i) ASSERT_EQ(bytes[i], before[2 + (i ^ 1)]) << i;
  }
}

TEST(SwapPlainBlocks, BaselineFollowsTheRule) { CheckSwapBlocks(pair_swap::Baseline); }

#if defined(KV_AVX2_ROADS)
TEST(SwapPlainBlocks, Avx2FollowsTheRule) {
  if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  CheckSwapBlocks(pair_swap::Avx2);
}
#endif

// A sink that takes `room` bytes and then fails with ENOSPC, as a full disk.
class FullSink : public ByteSink {
 public:
  using ByteSink::Write;
  explicit FullSink(std::size_t room) : room_(room) {}
  void Write(const void*, std::size_t count) override {
    if (error_ != 0) return;
    ++writes_;
    if (count > room_) error_ = ENOSPC;
    room_ -= count > room_ ? room_ : count;
  }
  int error() const override { return error_; }
  int writes() const { return writes_; }

 private:
  std::size_t room_;
  int error_ = 0;
  int writes_ = 0;
};

// What an output that gathers the reverse of each read of `read` bytes into
// blocks of kReverseBlock bytes (a block written when the next piece does
// not fit, the last at the commit) has written before the commit: a full
// disk within these bytes stops the reversal, after them the commit.
std::size_t WrittenBeforeTheCommit(std::string_view table, std::size_t read) {
  std::size_t gathered = 0;  // bytes in the block not yet written
  std::size_t written = 0;   // bytes in the blocks written
  for (std::size_t at = 0; at < table.size(); at += read) {
    const std::size_t piece = ReverseByTheRules(table.substr(at, read)).size();
    if (piece == 0) continue;
    if (gathered + piece > kReverseBlock) {
      written += gathered;
      gathered = 0;
    }
    gathered += piece;
  }
  return written;
}

// A table of `pieces` reads of kReversePiece bytes, each with `dropped`
// bytes of CR LF pairs at its start.
std::string TableOfPieces(std::size_t pieces, std::size_t dropped) {
  std::string piece;
  for (std::size_t i = 0; i < kReversePiece; i += 2) piece += i < dropped ? "\r\n" : "\x80\x41";
  std::string table;
  for (std::size_t i = 0; i < pieces; ++i) table += piece;
  return table;
}

// A failed write counts once the block it falls in is complete and the
// next begins, as with an output that gathers blocks from reads of 64 KiB
// (or of the reader's smaller buffer); in the last block it is left to the
// sink (whose commit reports it). The disk fills at each
// end of a block and a byte either side, whether the blocks end where the
// reads do (nothing dropped, or nothing kept of a read) or not (five
// pieces to a block), with the reversal's own buffer and a small one.
TEST(ReverseTable, AFailedWriteCountsWhereAGatheringOutputWouldMeetIt) {
  const std::string tables[] = {
      TableOfPieces(17, 0), TableOfPieces(17, 14 * 1024),
      TableOfPieces(9, 14 * 1024) + TableOfPieces(3, kReversePiece) + TableOfPieces(6, 100)};
  for (const std::string& table : tables) {
    const std::size_t size = ReverseByTheRules(table).size();
    std::vector<std::size_t> rooms = {0, 100, size - 1};
    for (std::size_t edge = 50 * 1024; edge < size; edge += 2 * 1024) {
      if (edge % (50 * 1024) == 0 || edge % kReverseBlock == 0) {
        rooms.insert(rooms.end(), {edge - 1, edge, edge + 1});
      }
    }
    for (std::size_t buffer : {kReverseBufferSize, std::size_t{4096}}) {
      const std::size_t written = WrittenBeforeTheCommit(table, std::min(buffer, kReversePiece));
      for (std::size_t room : rooms) {
        SCOPED_TRACE("table of " + std::to_string(table.size()) + ", room " + std::to_string(room) +
                     ", buffer " + std::to_string(buffer));
        MemorySource source(table);
        ByteReader in(source, buffer);
        FullSink out(room);
        const ReverseResult result = ReverseTable(in, out);
        EXPECT_EQ(out.error(), ENOSPC);
        if (room < written) {
          EXPECT_EQ(result.status, ReverseResult::Status::kWriteFailed);
          EXPECT_EQ(result.error, ENOSPC);
        } else {
          EXPECT_EQ(result.status, ReverseResult::Status::kOk);
          EXPECT_EQ(in.position(), table.size());
        }
      }
    }
  }
}

// Reading stops with the read that holds the first piece of the block
// after the one that failed.
TEST(ReverseTable, ReadsNoFurtherThanThePieceAfterAFailedBlock) {
  const std::string table(1024 * 1024, 'A');
  MemorySource source(table);
  ByteReader in(source, 4096);
  FullSink out(10000);
  const ReverseResult result = ReverseTable(in, out);
  EXPECT_EQ(result.status, ReverseResult::Status::kWriteFailed);
  EXPECT_EQ(result.error, ENOSPC);
  EXPECT_EQ(out.writes(), 3);
  EXPECT_EQ(in.position(), kReverseBlock + 4096);
}

// A source whose reads fail after the first.
class FailingSource : public ByteSource {
 public:
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    if (reads_++ > 0) return -1;
    std::memset(buffer, 'B', capacity);
    return static_cast<std::ptrdiff_t>(capacity);
  }
  int error() const override { return EIO; }

 private:
  int reads_ = 0;
};

TEST(ReverseTable, ReportsAFailedRead) {
  FailingSource source;
  ByteReader in(source, ByteReader::kMinBufferSize);
  MemorySink out;
  const ReverseResult result = ReverseTable(in, out);
  EXPECT_EQ(result.status, ReverseResult::Status::kReadFailed);
  EXPECT_EQ(result.error, EIO);
  EXPECT_EQ(out.bytes(), std::string(ByteReader::kMinBufferSize, 'B'));
}

std::string Show(bool colour, void (*draw)(Screen&)) {
  MemorySink sink;
  Screen screen(sink, colour);
  draw(screen);
  screen.Restore();
  return sink.bytes();
}

void DrawAll(Screen& screen) {
  screen.SetTextColour(DosColour::kYellow);
  screen.Write("\n\rTitle\n\r");
  screen.Line({});
  screen.SetTextColour(DosColour::kRed);
  screen.SetBackground(DosColour::kBlack);
  screen.Line("usage");
  screen.SetTextColour(DosColour::kGreen);
  screen.Write("a");
  screen.SetTextColour(DosColour::kRed);
  screen.Write("b");
}

TEST(Screen, WithoutColourOnlyTheTexts) {
  EXPECT_EQ(Show(false, DrawAll), "\n\rTitle\n\r\r\nusage\r\nab");
}

// Colours cover the texts only; the terminal has its own colours at every
// line end and at the end.
TEST(Screen, ColourAsSgrAroundTheTexts) {
  EXPECT_EQ(Show(true, DrawAll),
            "\n\r\x1b[93mTitle\x1b[0m\n\r\r\n"
            "\x1b[31;40musage\x1b[0m\r\n"
            "\x1b[32;40ma\x1b[0m\x1b[31;40mb\x1b[0m");
}

TEST(Screen, NothingToRestoreAfterALineEnd) {
  EXPECT_EQ(Show(true, [](Screen& s) { s.Line({}); }), "\r\n");
  EXPECT_EQ(Show(true,
                 [](Screen& s) {
                   s.SetTextColour(DosColour::kGreen);
                   s.Line("Ok...");
                 }),
            "\x1b[32mOk...\x1b[0m\r\n");
}

}  // namespace
}  // namespace kv::xlt
