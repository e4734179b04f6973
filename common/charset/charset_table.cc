#include "common/charset/charset_table.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/charset/utf8.h"
#include "common/charset/utf8_block_avx2.h"
#include "common/io/byte_scan.h"

namespace kv {
namespace {

TableRoad chosen_road = TableRoad::kWidest;

// Converted bytes gathered before they are appended to the output string
// in one go: growing the string a character at a time, or sizing it ahead
// (which fills it with zeros), would cost more than the conversion.
class Scratch {
 public:
  // `bytes`: kSize bytes of the converter's own (not the stack's: a run
  // may have little of it).
  Scratch(std::string& out, char* bytes) : out_(out), bytes_(bytes) {}
  ~Scratch() { Flush(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Room for at least kRoom more bytes: a block of characters of up to
  // four bytes each, and a lane copied whole past its end.
  char* Room() {
    if (kSize - used_ < kRoom) Flush();
    return bytes_ + used_;
  }
  void Used(std::size_t count) { used_ += count; }
  void Flush() {
    out_.append(bytes_, used_);
    used_ = 0;
  }

  static constexpr std::size_t kRoom = 4 * kScanBlock;
  static constexpr std::size_t kSize = 16 * 1024;

 private:
  std::string& out_;
  char* bytes_;
  std::size_t used_ = 0;
};

// The general converter takes over at `in[from]` for the bytes up to the next
// ASCII byte: they hold whole sequences unless the input ends inside one.
// Appends to `out` and returns the new position; stops, as the converter
// does, at a problem or before a sequence cut short at the end.
std::size_t HandOver(CharsetConverter& general, std::string_view in, std::size_t from, bool at_end,
                     std::string& out, CharsetProblem& problem) {
  std::size_t end = from;
  while (end < in.size() && static_cast<std::uint8_t>(in[end]) >= 0x80) ++end;
  return from +
         general.Convert(in.substr(from, end - from), at_end || end < in.size(), out, problem);
}

// The loop both directions share: a block of ASCII is copied whole; any
// other goes to `mixed_block(bytes, size, at, write)`, which converts from
// `at` through the tables and says whether it got through the block; where
// it did not, `general` takes over at `at`.
template <typename MixedBlock>
std::size_t ConvertBlocks(std::string_view in, bool at_end, std::string& out,
                          CharsetProblem& problem, CharsetConverter& general, char* scratch_bytes,
                          MixedBlock mixed_block) {
  problem = CharsetProblem();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
  const std::size_t size = in.size();
  Scratch scratch(out, scratch_bytes);
  std::size_t at = 0;
  while (at < size) {
    char* const start = scratch.Room();
    if (size - at >= kScanBlock && ByteBlock(bytes + at).High() == 0) {
      std::memcpy(start, bytes + at, kScanBlock);
      scratch.Used(kScanBlock);
      at += kScanBlock;
      continue;
    }
    char* write = start;
    const bool through = mixed_block(bytes, size, at, write);
    scratch.Used(static_cast<std::size_t>(write - start));
    if (through) continue;
    scratch.Flush();
    const std::size_t stop = HandOver(general, in, at, at_end, out, problem);
    if (problem.kind != CharsetProblem::Kind::kNone || stop == at) return stop;
    at = stop;
  }
  return at;
}

// What both directions share: the converter that takes over where the
// tables cannot answer, the scratch block, and the loop over blocks, which
// hands each block that is not all ASCII to the direction's MixedBlock().
template <typename Direction>
class TableConverter : public CharsetConverter {
 public:
  std::size_t Convert(std::string_view in, bool at_end, std::string& out,
                      CharsetProblem& problem) override {
    auto& direction = static_cast<Direction&>(*this);
    return ConvertBlocks(
        in, at_end, out, problem, *general_, scratch_.get(),
        [&direction](const std::uint8_t* bytes, std::size_t size, std::size_t& at, char*& write) {
          return direction.MixedBlock(bytes, size, at, write);
        });
  }

 protected:
  explicit TableConverter(std::unique_ptr<CharsetConverter> general)
      : general_(std::move(general)) {}

 private:
  std::unique_ptr<CharsetConverter> general_;
  std::unique_ptr<char[]> scratch_{new char[Scratch::kSize]};  // not zeroed: filled before read
};

class Utf8ToCodePage : public TableConverter<Utf8ToCodePage> {
 public:
  // The tables are made when the first block outside ASCII comes: many
  // converters are opened only to see that they can be, and a small run's
  // text may have nothing for them.
  Utf8ToCodePage(const CodePageCharacters& characters, std::unique_ptr<CharsetConverter> general)
      : TableConverter(std::move(general)), characters_(characters), road_(chosen_road) {}

 private:
  friend class TableConverter<Utf8ToCodePage>;
  static constexpr std::int16_t kNone = -1;
  static constexpr std::int16_t kTwice = -2;

  void MakeTables() {
    tables_made_ = true;
    const CodePageCharacters& characters = characters_;
    // A code point that two bytes stand for is left to the general
    // converter, which knows which of them it gives.
    std::fill(std::begin(pairs_), std::end(pairs_), kNone);
    std::vector<std::pair<char32_t, int>> high;
    int by_lead[32] = {};  // the page's 2-byte characters, by the lead's low five bits
    for (int byte = 0x80; byte < 256; ++byte) {
      const char32_t code_point = characters[static_cast<std::size_t>(byte)];
      if (code_point == kUndefinedByte) continue;
      if (code_point < 0x800) {
        ++by_lead[code_point >> 6];
        std::int16_t& entry =
            pairs_[PairIndex(static_cast<std::uint8_t>(0xC0 | code_point >> 6),
                             static_cast<std::uint8_t>(0x80 | (code_point & 0x3F)))];
        entry = entry == kNone ? static_cast<std::int16_t>(byte) : kTwice;
      } else {
        high.emplace_back(code_point, byte);
      }
    }
    std::sort(high.begin(), high.end());
    for (std::size_t i = 0; i < high.size(); ++i) {
      const bool twice = (i > 0 && high[i - 1].first == high[i].first) ||
                         (i + 1 < high.size() && high[i + 1].first == high[i].first);
      if (!twice) high_.emplace_back(high[i].first, static_cast<std::uint8_t>(high[i].second));
    }
    if (road_ == TableRoad::kWidest && ProcessorHasAvx2()) {
      MakeLeadRows(by_lead);
      if (lead_rows_.count > 0) scalar_blocks_ = 0;  // the rows cost next to nothing to make
    }
  }

  // How many blocks stay on the scalar road after one that held a 3-byte
  // sequence: where they come (box drawing, dashes, the numero sign), they
  // come in numbers, and there each of them costs the wide table a
  // mispredicted way out of its loop. The AVX2 road turns such a block
  // down before it looks anything up, at little cost: it stays on its road.
  static constexpr int kScalarBlocks = 16;
  static constexpr int kScalarBlocksFirst = 128;

  // A block that is not all ASCII: through the lead rows where the
  // processor has AVX2, else through the wide table, or for a while after
  // 3-byte sequences, the scalar road. Each converts from `at` up to
  // the block's end or the first sequence the tables cannot answer, and
  // says whether the block is done. Both stop a byte short of the text's
  // end, so that the second byte of a pair may always be read; the last
  // byte, unless ASCII, takes the longer road.
  bool MixedBlock(const std::uint8_t* bytes, std::size_t size, std::size_t& at, char*& write) {
    if (!tables_made_) MakeTables();
    if (scalar_blocks_ > 0) {
      --scalar_blocks_;
      return ScalarBlock(bytes, size, at, write);
    }
    if (lead_rows_.count > 0) return VectorBlock(bytes, size, at, write);
    if (!wide_) MakeWideTable();
    return WideBlock(bytes, size, at, write);
  }

  // Through the lead rows, 32 bytes at a time, where the processor has
  // AVX2 (utf8_block_avx2.h); a block they do not answer, and the text's
  // last block, takes the scalar road.
  bool VectorBlock(const std::uint8_t* bytes, std::size_t size, std::size_t& at, char*& write) {
    if (size - at <= kScanBlock) return ScalarBlock(bytes, size, at, write);
    std::size_t written = 0;
    const std::size_t taken = Utf8BlockAvx2(bytes + at, lead_rows_, write, written);
    if (taken == 0) return ScalarBlock(bytes, size, at, write);
    at += taken;
    write += written;
    return true;
  }

  // The rows of the leads that most of the page's 2-byte characters have
  // (`by_lead` counts them; each lead taken is counted out).
  void MakeLeadRows(int (&by_lead)[32]) {
    for (int row = 0; row < LeadRows::kLeadRows; ++row) {
      int* const most = std::max_element(std::begin(by_lead), std::end(by_lead));
      if (*most == 0) break;
      *most = 0;
      const auto lead = static_cast<std::uint8_t>(0xC0 | (most - by_lead));
      lead_rows_.count = row + 1;
      lead_rows_.leads[row] = lead;
      for (unsigned second = 0x80; second < 0xC0; ++second) {
        const int byte = pairs_[PairIndex(lead, static_cast<std::uint8_t>(second))];
        const std::uint8_t entry = byte >= 0 ? static_cast<std::uint8_t>(byte) : 0;
        const unsigned quarter = second >> 4 & 3, place = second & 0x0F;
        lead_rows_.quarters[row][quarter][place] = entry;
        lead_rows_.quarters[row][quarter][place + 16] = entry;
      }
    }
  }

  // One look in the wide table for each character of a whole block, found
  // by the bytes that begin one (those that do not continue a sequence): no
  // branch depends on the kind of the characters, and the looks do not wait
  // for one another. The lengths the entries give add up to the block's
  // size (and the byte after it, taken by a 2-byte sequence at its last
  // place) exactly when every character was answered and every
  // continuation byte belongs to a 2-byte sequence the table answered; where
  // not, the scalar road does the block again. The text's last block, with
  // no byte after it, takes the scalar road too.
  bool WideBlock(const std::uint8_t* bytes, std::size_t size, std::size_t& at, char*& write) {
    if (size - at <= kScanBlock) return ScalarBlock(bytes, size, at, write);
    const std::uint8_t* const from = bytes + at;
    const std::uint32_t* const wide = wide_.get();
    std::uint64_t starts = ~ByteBlock(from).Continuations();
    // A character at the block's last place, its entry the last looked at.
    const auto ends_block = static_cast<std::uint32_t>(starts >> 63);
    std::size_t written = 0;
    std::uint32_t sum = 0;  // the entries added up: the lengths in the high half
    std::uint32_t last = 0;
    while (starts != 0) {
      const auto place = static_cast<unsigned>(__builtin_ctzll(starts));
      starts &= starts - 1;
      last = wide[Word(from + place)];
      write[written++] = static_cast<char>(last & 0xFF);
      sum += last;
    }
    const std::uint32_t lengths = sum >> kLengthShift;
    const std::uint32_t spills = ends_block & last >> (kLengthShift + 1);
    if (lengths != kScanBlock + spills) return ScalarBlock(bytes, size, at, write);
    at += lengths;
    write += written;
    return true;
  }

  // The two bytes at `bytes` as the wide table's index. The first byte low
  // (one load on a little-endian machine): the few first bytes a text uses
  // take no more cache lines that way than rows of their own would.
  static std::size_t Word(const std::uint8_t* bytes) {
    return static_cast<std::size_t>(bytes[0] | bytes[1] << 8);
  }

  // The wide table's entry for every pair of bytes: the page's byte in the
  // low half, and in the high half how many of the two it stands for (1
  // after an ASCII byte, 2 for a 2-byte sequence the page has), or
  // kUnanswered where the tables cannot tell at a glance: a length no block
  // adds up to. The low halves of a block's entries add up to less than
  // the high half's unit.
  static constexpr unsigned kLengthShift = 16;
  static constexpr std::uint32_t kUnanswered = 0x80u << kLengthShift;
  static_assert(kScanBlock * 0xFF < (1u << kLengthShift), "the page's bytes add up apart");
  void MakeWideTable() {
    wide_.reset(new std::uint32_t[kWideEntries]);
    for (unsigned first = 0; first < 256; ++first) {
      for (unsigned second = 0; second < 256; ++second) {
        const std::uint8_t pair[2] = {static_cast<std::uint8_t>(first),
                                      static_cast<std::uint8_t>(second)};
        std::uint32_t entry = kUnanswered;
        if (first < 0x80) {
          entry = 1u << kLengthShift | first;
        } else if ((first & 0xE0) == 0xC0) {
          const int byte = pairs_[PairIndex(pair[0], pair[1])];
          if (byte >= 0) entry = 2u << kLengthShift | static_cast<std::uint32_t>(byte);
        }
        wide_[Word(pair)] = entry;
      }
    }
  }

  // Each ASCII byte is copied and each sequence looked up, a run of ASCII
  // sixteen bytes at once; as MixedBlock().
  bool ScalarBlock(const std::uint8_t* bytes, std::size_t size, std::size_t& at, char*& write) {
    const std::size_t end = std::min(size - 1, at + kScanBlock);
    while (at < end) {
      const std::uint8_t lead = bytes[at];
      if (lead < 0x80) {
        // A run of ASCII, up to sixteen bytes at once where that many are left.
        if (size - at < ByteLane::kLane) {
          *write++ = static_cast<char>(lead);
          ++at;
          continue;
        }
        const std::uint32_t high = ByteLane(bytes + at).High();
        const std::size_t run =
            high == 0 ? ByteLane::kLane : static_cast<std::size_t>(__builtin_ctz(high));
        std::memcpy(write, bytes + at, ByteLane::kLane);  // the room takes the rest
        write += run;
        at += run;
        continue;
      }
      // Most characters outside ASCII are two bytes long: one look in the
      // table of pairs answers for the lead, the continuation and the page
      // at once.
      if ((lead & 0xE0) == 0xC0) {
        const int byte = pairs_[PairIndex(lead, bytes[at + 1])];
        if (byte >= 0) {
          *write++ = static_cast<char>(byte);
          at += 2;
          continue;
        }
      }
      const int byte = LookupLong(bytes + at, size - at);
      if (byte < 0) return false;
      *write++ = static_cast<char>(byte);
      at += 3;
      if (lead_rows_.count == 0) scalar_blocks_ = kScalarBlocks;  // see kScalarBlocks
    }
    if (at == size - 1 && bytes[at] < 0x80) *write++ = static_cast<char>(bytes[at++]);
    return at != size - 1;
  }

  // A 2-byte sequence's place in pairs_: the lead's low five bits and the
  // whole second byte, so that a second byte that continues nothing has an
  // entry of its own (kNone).
  static std::size_t PairIndex(std::uint8_t lead, std::uint8_t second) {
    return static_cast<std::size_t>((lead & 0x1F) << 8 | second);
  }

  // The code page's byte for the 3-byte UTF-8 sequence at `bytes`; -1 when
  // the tables cannot tell (the general converter then decides).
  int LookupLong(const std::uint8_t* bytes, std::size_t available) const {
    const std::uint8_t lead = bytes[0];
    if ((lead & 0xF0) != 0xE0 || available < 3 || !IsUtf8Continuation(bytes[1]) ||
        !IsUtf8Continuation(bytes[2])) {
      return -1;
    }
    const char32_t code_point =
        static_cast<char32_t>((lead & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
    // Overlong forms and surrogates are left for the general converter to
    // refuse: no entry has them.
    const auto found = std::lower_bound(high_.begin(), high_.end(),
                                        std::pair<char32_t, std::uint8_t>(code_point, 0));
    if (found == high_.end() || found->first != code_point) return -1;
    return found->second;
  }

  static constexpr std::size_t kWideEntries = 256 * 256;

  CodePageCharacters characters_;
  TableRoad road_;  // as chosen when the converter was made
  bool tables_made_ = false;
  std::int16_t pairs_[32 * 256];                         // byte, kNone or kTwice, by PairIndex()
  std::vector<std::pair<char32_t, std::uint8_t>> high_;  // sorted by code point
  std::unique_ptr<std::uint32_t[]> wide_;  // see MakeWideTable(); made when first needed
  LeadRows lead_rows_;                     // for VectorBlock(); none on the portable road
  // Blocks left on the scalar road. A run starts on it: the wide table
  // (256 KiB to fill) pays only once a listing has more than a few pages of
  // text outside ASCII.
  int scalar_blocks_ = kScalarBlocksFirst;
};

class CodePageToUtf8 : public TableConverter<CodePageToUtf8> {
 public:
  CodePageToUtf8(const CodePageCharacters& characters, std::unique_ptr<CharsetConverter> general)
      : TableConverter(std::move(general)) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const char32_t code_point = characters[byte];
      unsigned char entry[4] = {0, 0, 0, kUndefined};
      std::size_t length = 0;
      if (code_point != kUndefinedByte && code_point <= 0xFFFF) {
        char encoded[4] = {};
        length = EncodeUtf8(code_point, encoded);
        std::memcpy(entry, encoded, 3);
        entry[3] = 0;
      }
      std::memcpy(&words_[byte], entry, sizeof entry);
      lengths_[byte] = static_cast<std::uint8_t>(length);
    }
    const unsigned char undefined[4] = {0, 0, 0, kUndefined};
    std::memcpy(&undefined_word_, undefined, sizeof undefined);
    all_defined_ = std::find(std::begin(lengths_), std::end(lengths_), 0) == std::end(lengths_);
  }

 private:
  friend class TableConverter<CodePageToUtf8>;
  // Each byte's UTF-8 bytes as they lie in memory (at most three: single-byte
  // pages hold no character past U+FFFF), the fourth kUndefined for a byte
  // the page leaves undefined, which the general converter decides. A word,
  // so that an entry is stored whole; what lies past its length is
  // overwritten by the next.
  static constexpr unsigned char kUndefined = 0x80;

  bool TakesAnyInput() const override { return all_defined_; }

  // As Convert(), with no scratch block between: every byte is defined,
  // so every block goes through the tables whole.
  std::size_t ConvertAll(std::string_view in, char* out) override {
    static_assert(kMostPerInputByte >= 3 && kConvertSlack >= sizeof(std::uint64_t),
                  "a character takes three bytes, and a store reaches a word past");
    if (!all_defined_) return CharsetConverter::ConvertAll(in, out);  // never: not asked
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    const std::size_t size = in.size();
    char* write = out;
    std::size_t at = 0;
    while (at < size) {
      if (size - at >= kScanBlock && ByteBlock(bytes + at).High() == 0) {
        std::memcpy(write, bytes + at, kScanBlock);
        write += kScanBlock;
        at += kScanBlock;
        continue;
      }
      const bool through = MixedBlock(bytes, size, at, write);
      assert(through);
      (void)through;
    }
    return static_cast<std::size_t>(write - out);
  }

  // A whole block goes a lane of sixteen bytes at a time: a lane of ASCII
  // is copied as it is; in any other, every byte's word is stored and the
  // write moves on by its length. A byte the page leaves undefined, found
  // in the words or-ed together once the block is done, sends the block
  // through the careful loop, which stops before it, as does the text's
  // last block when it is shorter. On a page with no undefined byte, once
  // a run has converted enough text outside ASCII to pay for them, tables
  // of every pair of bytes take two bytes a look. True when the block is
  // done.
  bool MixedBlock(const std::uint8_t* bytes, std::size_t size, std::size_t& at, char*& write) {
    if (size - at < kScanBlock) return CarefulBlock(bytes, size, at, write);
    if (all_defined_ && !pairs_ && ++mixed_blocks_ > kBlocksBeforePairs) MakePairTable();
    const bool done = pairs_ ? PairBlock(bytes + at, write) : WholeBlock(bytes + at, write);
    if (!done) return CarefulBlock(bytes, size, at, write);
    at += kScanBlock;
    return true;
  }

  // The block at `from` converted to `write`, which moves past it; false
  // (`write` unmoved) when the block holds a byte the page leaves undefined.
  bool WholeBlock(const std::uint8_t* from, char*& write) const {
    const std::uint32_t* const words = words_;
    const std::uint8_t* const lengths = lengths_;
    char* out = write;
    std::uint32_t seen = 0;  // every word stored, or-ed together
    for (std::size_t lane = 0; lane < kScanBlock; lane += ByteLane::kLane) {
      const std::uint8_t* const in = from + lane;
      if (ByteLane(in).High() == 0) {
        std::memcpy(out, in, ByteLane::kLane);
        out += ByteLane::kLane;
        continue;
      }
      for (std::size_t i = 0; i < ByteLane::kLane; ++i) {
        const std::uint8_t byte = in[i];  // read once: the stores may alias it
        const std::uint32_t word = words[byte];
        std::memcpy(out, &word, sizeof word);
        out += lengths[byte];
        seen |= word;
      }
    }
    if ((seen & undefined_word_) != 0) return false;
    write = out;
    return true;
  }

  // As WholeBlock(), on a page with no undefined byte, through the table of
  // pairs: each pair of the block, one look. A lane of ASCII gets no way of
  // its own: where text mixes letters and ASCII, the branch that would tell
  // them apart is mispredicted often enough to cost more than the looks.
  bool PairBlock(const std::uint8_t* from, char*& write) const {
    const std::uint64_t* const pairs = pairs_.get();
    char* out = write;
    for (std::size_t word = 0; word < kScanBlock; word += 8) {
      std::uint64_t bytes = LoadLittle64(from + word);  // the stores may alias the block
      for (int pair = 0; pair < 4; ++pair, bytes >>= 16) {
        const std::uint64_t entry = pairs[bytes & 0xFFFF];
        std::memcpy(out, &entry, sizeof entry);
        out += entry >> kPairLengthShift;
      }
    }
    write = out;
    return true;
  }

  // Eight bytes from `bytes`, the first lowest (one load on a little-endian
  // machine): the pairs in it are then PairIndex() by turns.
  static std::uint64_t LoadLittle64(const std::uint8_t* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
  }

  // A pair's place in the table of pairs, the first byte low.
  static std::size_t PairIndex(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::size_t>(first | second << 8);
  }

  // For every pair of bytes, the UTF-8 of both (at most six bytes) as they
  // are stored, and in the top byte their length: 512 KiB to fill. The
  // bytes past the length are stored too, and overwritten by the next pair.
  static constexpr unsigned kPairLengthShift = 56;
  void MakePairTable() {
    pairs_.reset(new std::uint64_t[kPairs]);
    for (unsigned first = 0; first < 256; ++first) {
      for (unsigned second = 0; second < 256; ++second) {
        unsigned char both[8] = {};
        std::memcpy(both, &words_[first], sizeof words_[0]);
        std::memcpy(both + lengths_[first], &words_[second], sizeof words_[0]);
        std::uint64_t entry = 0;
        for (int i = 5; i >= 0; --i) entry = entry << 8 | both[i];
        const unsigned length = lengths_[first] + lengths_[second];
        entry |= std::uint64_t{length} << kPairLengthShift;
        pairs_[PairIndex(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second))] =
            entry;
      }
    }
  }

  // Byte by byte up to the block's end or the first byte the page leaves
  // undefined; as MixedBlock().
  bool CarefulBlock(const std::uint8_t* bytes, std::size_t size, std::size_t& at,
                    char*& write) const {
    const std::size_t end = std::min(size, at + kScanBlock);
    for (; at < end && (words_[bytes[at]] & undefined_word_) == 0; ++at) {
      const std::uint8_t byte = bytes[at];
      std::memcpy(write, &words_[byte], sizeof words_[0]);
      write += lengths_[byte];
    }
    return at == end;
  }

  std::uint32_t words_[256] = {};
  std::uint8_t lengths_[256] = {};  // 0 for a byte the page leaves undefined
  std::uint32_t undefined_word_;    // kUndefined in the fourth byte's place
  bool all_defined_;                // no byte of the page left undefined
  // The table of pairs (see MakePairTable()), made once a run has
  // converted kBlocksBeforePairs blocks that are not all ASCII: filling it
  // costs about what it saves on that much text.
  static constexpr std::size_t kPairs = 256 * 256;
  static constexpr int kBlocksBeforePairs = 8192;
  int mixed_blocks_ = 0;
  std::unique_ptr<std::uint64_t[]> pairs_;
};

}  // namespace

void ChooseTableRoad(TableRoad road) { chosen_road = road; }

bool IsAsciiBased(const CodePageCharacters& characters) {
  for (char32_t byte = 0; byte < 0x80; ++byte) {
    if (characters[byte] != byte) return false;
  }
  return true;
}

std::unique_ptr<CharsetConverter> MakeTableConverter(TableDirection direction,
                                                     const CodePageCharacters& characters,
                                                     std::unique_ptr<CharsetConverter> general) {
  if (direction == TableDirection::kUtf8ToCodePage) {
    return std::make_unique<Utf8ToCodePage>(characters, std::move(general));
  }
  return std::make_unique<CodePageToUtf8>(characters, std::move(general));
}

}  // namespace kv
