#include "common/io/dos_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/io/byte_io.h"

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

// A text with every kind of byte the line reading treats apart (CR, LF,
// zero, tab, bytes above 0x7F) in runs of many lengths, so that they fall
// at every place of an eight-byte word; `end_mark` puts a 0x1A near the end.
std::string MixedText(bool end_mark) {
  std::string text;
  const char specials[] = {'\r', '\n', '\0', '\t', '\r', '\n'};
  unsigned state = 12345;
  for (int i = 0; i < 400; ++i) {
    state = state * 1103515245u + 12345u;
    // Short runs mostly, and now and then one longer than a scan block.
    std::size_t run = (state >> 16) % 23 + ((state >> 12) % 8 == 0 ? 70 : 0);
    for (std::size_t j = 0; j < run; ++j)
      text.push_back(static_cast<char>(j % 2 ? 'a' + j % 23 : 0xE0 + j % 23));
    text.push_back(specials[(state >> 8) % sizeof specials]);
  }
  text += "\r\n\r\n";
  if (end_mark) text += "last\x1A ignored\n";
  return text;
}

struct Piece {
  std::string bytes;
  std::size_t first_zero;
  bool operator==(const Piece& other) const {
    return bytes == other.bytes && first_zero == other.first_zero;
  }
};

// The pieces the fast roads give, call after call until they give nothing:
// GetLine() alone, or the listing reader's way, a plain line in place where
// there is one, else a copy by GetLine().
std::vector<Piece> PiecesByLineReads(std::string_view text, std::size_t buffer_size,
                                     std::size_t capacity, bool take_plain_lines) {
  MemorySource source(text);
  ByteReader reader(source, buffer_size);
  DosTextReader dos(reader);
  std::vector<Piece> pieces;
  std::string out(capacity, '?');
  for (;;) {
    std::string_view line;
    if (take_plain_lines && dos.TakePlainLine(line, capacity)) {
      pieces.push_back({std::string(line) + "\n", line.size() + 1});
      continue;
    }
    std::size_t first_zero = 0;
    std::size_t count = dos.GetLine(out.data(), capacity, first_zero);
    if (count == 0) break;
    pieces.push_back({out.substr(0, count), first_zero});
  }
  EXPECT_TRUE(dos.ended());
  return pieces;
}

// The same pieces taken one Get() at a time: what GetLine() must match.
std::vector<Piece> PiecesByGet(std::string_view text, std::size_t capacity) {
  MemorySource source(text);
  ByteReader reader(source, 1);
  DosTextReader dos(reader);
  std::vector<Piece> pieces;
  Piece piece;
  for (int byte = dos.Get(); byte != DosTextReader::kEnd; byte = dos.Get()) {
    piece.bytes.push_back(static_cast<char>(byte));
    if (byte == '\n' || piece.bytes.size() == capacity) {
      pieces.push_back(piece);
      piece.bytes.clear();
    }
  }
  if (!piece.bytes.empty()) pieces.push_back(piece);
  for (Piece& p : pieces) p.first_zero = std::min(p.bytes.find('\0'), p.bytes.size());
  return pieces;
}

// Both fast roads give exactly the pieces of the byte-by-byte reader, on a
// text with every special byte at every position, through every buffer size.
TEST(DosTextReader, LineReadsGiveTheBytesOfGetWhateverTheBufferAndCapacity) {
  for (bool end_mark : {false, true}) {
    const std::string text = MixedText(end_mark);
    for (std::size_t capacity : {1u, 2u, 7u, 8u, 9u, 254u}) {
      const std::vector<Piece> expected = PiecesByGet(text, capacity);
      for (std::size_t buffer_size : {1u, 3u, 8u, 9u, 63u, 64u, 65u, 130u, 4096u}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity) + ", buffer " +
                     std::to_string(buffer_size) + (end_mark ? ", 1A" : ""));
        EXPECT_TRUE(PiecesByLineReads(text, buffer_size, capacity, false) == expected);
        EXPECT_TRUE(PiecesByLineReads(text, buffer_size, capacity, true) == expected);
      }
    }
  }
}

// A line's CR LF may stand anywhere in a block of marks, its CR the last
// byte of one block and its LF the first of the next: lines of every length
// up to two blocks put it at every place, one CR dropped alone among them.
TEST(DosTextReader, PlainLinesEndWithCrLfAtEveryPlaceOfABlock) {
  std::string text;
  for (std::size_t length = 0; length <= 2 * kScanBlock + 1; ++length) {
    text += std::string(length, static_cast<char>('a' + length % 26)) + "\r\n";
  }
  text += "stray\r CR\r\n";
  const std::vector<Piece> expected = PiecesByGet(text, 254);
  for (std::size_t buffer_size : {64u, 100u, 4096u}) {
    SCOPED_TRACE(buffer_size);
    EXPECT_TRUE(PiecesByLineReads(text, buffer_size, 254, true) == expected);
  }
}

// Lines are found from marks made once for the bytes buffered, at most a
// usual buffer's worth at a time: a larger buffer is marked in turns, and a
// line may cross from one turn to the next.
TEST(DosTextReader, LineReadsThroughABufferLargerThanTheMarks) {
  std::string text;
  while (text.size() < 3 * ByteReader::kDefaultBufferSize) text += MixedText(false);
  const std::vector<Piece> expected = PiecesByGet(text, 254);
  for (std::size_t buffer_size : {ByteReader::kDefaultBufferSize + 1, std::size_t{1} << 17,
                                  5 * ByteReader::kDefaultBufferSize}) {
    SCOPED_TRACE(buffer_size);
    EXPECT_TRUE(PiecesByLineReads(text, buffer_size, 254, true) == expected);
  }
}

}  // namespace
}  // namespace kv
