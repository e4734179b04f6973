/*
 * Reads an XLT table by the shared reading rule and judges what its reverse keeps. ReadTable turns
 * the bytes into events: a pair, a dropped CR LF pair, an odd last byte, or an ending 1A with
 * bytes after it. ReverseCheck::Add takes these events in order. It counts pairs, marks the codes
 * the table changes, records for each replacement the codes whose reversed pair is kept, and
 * writes a line for each lost pair. Report and Summary derive everything from that state, so every
 * event is added before either is called.
 */
#include "xlt/table_check.h"

#include "common/io/hex.h"

namespace kv::xlt {
namespace {

std::string At(std::uint64_t offset) { return "  byte " + std::to_string(offset) + ": "; }

// "1 code", "2 codes".
std::string Count(std::uint64_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

bool PrintableAscii(std::size_t code) { return code >= 0x20 && code < 0x7F; }

// "Name: N (M codes)" and the lines under it; no "(M codes)" for none.
void Section(std::vector<std::string>& out, const std::string& name, std::size_t count,
             const std::vector<std::string>& lines, std::size_t codes = 0) {
  std::string heading = name + ": " + std::to_string(count);
  if (codes > 0) heading += " (" + Count(codes, "code") + ")";
  out.push_back(heading);
  out.insert(out.end(), lines.begin(), lines.end());
}

}  // namespace

void ReadTable(ByteReader& in, const std::function<void(const TableEvent&)>& visit) {
  std::uint64_t offset = 0;
  for (;;) {
    const int first = in.Get();
    if (first == ByteReader::kEnd) return;
    TableEvent event;
    event.offset = offset;
    event.pair.code = static_cast<std::uint8_t>(first);
    // The rest of the input is only counted, so a 1A that is the very last byte just marks the end
    // and yields no event.
    if (StepAt(event.pair.code, kTableEnd) == PairStep::kTableOver) {
      while (in.Get() != ByteReader::kEnd) ++event.bytes_after;
      if (event.bytes_after == 0) return;  // a last 1A only marks the end
      event.kind = TableEvent::Kind::kEndMark;
      visit(event);
      return;
    }
    const int second = in.Get();
    // A missing second byte reads as 1A, so a lone last byte xx becomes the pair xx 1A.
    event.pair.replacement =
        second == ByteReader::kEnd ? kTableEnd : static_cast<std::uint8_t>(second);
    if (second == ByteReader::kEnd) {
      event.kind = TableEvent::Kind::kOddByte;
    } else if (StepAt(event.pair.code, event.pair.replacement) == PairStep::kDropped) {
      event.kind = TableEvent::Kind::kCrLf;
    }
    visit(event);
    // Dropped CR LF pairs advance the offset too, so each event names the byte where its pair
    // starts.
    offset += 2;
  }
}

void ReverseCheck::Add(const TableEvent& event) {
  const XltPair pair = event.pair;
  switch (event.kind) {
    case TableEvent::Kind::kEndMark:
      lost_.push_back(At(event.offset) + "1A ends the table; " + Count(event.bytes_after, "byte") +
                      " after it " + (event.bytes_after == 1 ? "is" : "are") + " not read");
      return;
    case TableEvent::Kind::kCrLf:
      lost_.push_back(At(event.offset) + "0D 0A is dropped on reading");
      return;
    case TableEvent::Kind::kOddByte:
    case TableEvent::Kind::kPair:
      break;
  }
  // Every pair that is not dropped, a lone last byte included, marks its code as changed, even
  // after the reverse has ended.
  ++pairs_;
  is_code_.set(pair.code);
  if (reverse_ended_) {
    ++pairs_after_end_;
    return;
  }
  // The reverse of c r is r c, read by the same rule. An r of 1A ends the reversed table, and r c
  // = 0D 0A is dropped. A lone last byte always has r = 1A, so it reaches only the ending branch.
  const PairStep reverse_step = StepAt(pair.replacement, pair.code);
  if (reverse_step == PairStep::kPair) {
    given_by_[pair.replacement].set(pair.code);
    return;
  }
  // A lost pair, named in a line of its own (the only lines built here).
  const std::string bytes = HexByte(pair.code) + " " + HexByte(pair.replacement);
  const std::string reverse = HexByte(pair.replacement) + " " + HexByte(pair.code);
  if (reverse_step == PairStep::kTableOver) {
    // Only the first such pair ends the reverse. Later pairs go into pairs_after_end_, and
    // end_line_ keeps this line's index so Report can add that count to it.
    reverse_ended_ = true;
    end_line_ = lost_.size();
    lost_.push_back(At(event.offset) +
                    (event.kind == TableEvent::Kind::kOddByte
                         ? HexByte(pair.code) + " is a lone last byte, read as " + bytes
                         : bytes) +
                    "; its reverse " + reverse + " ends the reversed table");
  } else {
    lost_.push_back(At(event.offset) + bytes + "; its reverse " + reverse +
                    " is dropped on reading");
  }
}

bool ReverseCheck::Exact() const {
  if (!lost_.empty()) return false;
  for (std::size_t replacement = 0; replacement < 256; ++replacement) {
    const std::bitset<256>& codes = given_by_[replacement];
    // For example, pairs 81 83 and A5 83 both give 83, so the reverse holds two pairs for 83.
    if (codes.count() > 1) return false;
    // The table keeps a replacement that no pair changes, so its reversed pair would change every
    // occurrence of that code.
    if (codes.any() && !is_code_.test(replacement)) return false;
  }
  return true;
}

std::vector<std::string> ReverseCheck::SeveralCodesLines(std::size_t& codes) const {
  std::vector<std::string> lines;
  codes = 0;
  for (std::size_t replacement = 0; replacement < 256; ++replacement) {
    const std::bitset<256>& given = given_by_[replacement];
    if (given.count() < 2) continue;
    std::string line = "  " + HexByte(static_cast<unsigned>(replacement)) + " <-";
    for (std::size_t code = 0; code < 256; ++code) {
      if (given.test(code)) line += " " + HexByte(static_cast<unsigned>(code));
    }
    codes += given.count();
    lines.push_back(line);
  }
  return lines;
}

void ReverseCheck::KeptCodeLines(bool ascii, std::vector<std::string>& lines,
                                 std::size_t& codes) const {
  codes = 0;
  for (std::size_t replacement = 0; replacement < 256; ++replacement) {
    const std::bitset<256>& given = given_by_[replacement];
    // Takes only replacements that are not themselves changed, split into printable ASCII and the
    // rest. `codes` counts replacements, but a line is written for each code that gives one. So
    // pairs A9 43 and C2 43 make one code and two lines.
    if (given.none() || is_code_.test(replacement) || PrintableAscii(replacement) != ascii) {
      continue;
    }
    ++codes;
    for (std::size_t code = 0; code < 256; ++code) {
      if (!given.test(code)) continue;
      lines.push_back("  " + HexByte(static_cast<unsigned>(replacement)) + " -> " +
                      HexByte(static_cast<unsigned>(code)));
    }
  }
}

std::vector<std::string> ReverseCheck::Report() const {
  std::vector<std::string> out = {"Pairs: " + std::to_string(pairs_)};
  std::size_t codes = 0;
  std::vector<std::string> lines = SeveralCodesLines(codes);
  Section(out, "Replacements given by several codes", lines.size(), lines, codes);
  for (bool ascii : {true, false}) {
    lines.clear();
    KeptCodeLines(ascii, lines, codes);
    Section(out,
            ascii ? "Reversed pairs that translate printable ASCII"
                  : "Reversed pairs that change other codes the table keeps",
            lines.size(), lines, codes);
  }
  lines = lost_;
  if (reverse_ended_ && pairs_after_end_ > 0) {
    lines[end_line_] += ", with " + Count(pairs_after_end_, "pair") + " after it";
  }
  Section(out, "Pairs the reverse loses", lines.size(), lines);
  out.push_back(Exact() ? "The reverse is exact." : "The reverse is not exact.");
  return out;
}

std::string ReverseCheck::Summary() const {
  if (Exact()) return "";
  std::vector<std::string> parts;
  std::size_t codes = 0;
  const std::size_t replacements = SeveralCodesLines(codes).size();
  if (replacements > 0) {
    parts.push_back(Count(codes, "code") + " share " + Count(replacements, "replacement"));
  }
  for (bool ascii : {true, false}) {
    std::vector<std::string> lines;
    // Counts reversed pairs (the lines), not the replacements that Report puts in brackets.
    KeptCodeLines(ascii, lines, codes);
    if (lines.empty()) continue;
    parts.push_back(Count(lines.size(), "reversed pair") +
                    (lines.size() == 1 ? " changes " : " change ") +
                    (ascii ? "printable ASCII" : "other codes the table keeps"));
  }
  if (!lost_.empty()) parts.push_back(Count(lost_.size(), "pair") + " lost");
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace kv::xlt
