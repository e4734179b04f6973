// Unit tests of what the reverse of a table keeps and loses: one case per
// kind of trouble, each with the whole report, through a tiny and a large
// buffer.
#include "xlt/table_check.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/support/through_buffers.h"
#include "tests/support/trickle_source.h"

namespace kv::xlt {
namespace {

using test::Hex;

// The report of `table` read `step` bytes at a time.
std::string Report(const std::string& table, std::size_t step, bool& exact) {
  // The table comes through a TrickleSource of `step`-byte varying reads, so each case also checks
  // that the result does not depend on where reads split the table.
  test::TrickleSource source(table, step, /*varying=*/true);
  ByteReader reader(source);
  ReverseCheck check;
  // Every event is added to the check in reading order; Report and Exact are asked only after the
  // whole table has been read.
  ReadTable(reader, [&check](const TableEvent& event) { check.Add(event); });
  std::string text;
  // Each report line gets its newline here, so the text compares directly with Expected, whose
  // sections carry their own newlines.
  for (const std::string& line : check.Report()) text += line + "\n";
  // The verdict also comes back apart from the text, so each case checks it as a value and not
  // only as the report's last line.
  exact = check.Exact();
  return text;
}

// The whole report from its sections.
std::string Expected(int pairs, const std::string& several, const std::string& ascii,
                     const std::string& kept, const std::string& lost, bool exact) {
  // Sections keep a fixed order: the pair count, then several, ascii, kept and lost, then the one
  // verdict line.
  return "Pairs: " + std::to_string(pairs) + "\n" + several + ascii + kept + lost +
         (exact ? "The reverse is exact.\n" : "The reverse is not exact.\n");
}

TEST(ReverseCheck, Reports) {
  // The texts of a section that finds nothing; a case replaces only the sections it is about and
  // takes these for the rest.
  const std::string none_several = "Replacements given by several codes: 0\n";
  const std::string none_ascii = "Reversed pairs that translate printable ASCII: 0\n";
  const std::string none_kept = "Reversed pairs that change other codes the table keeps: 0\n";
  const std::string none_lost = "Pairs the reverse loses: 0\n";
  // The table is hex text that Hex turns into bytes. For example, "80 81 81 80 1A" counts 2 pairs
  // and stays exact, while "80 81 81 80 85" counts 3, because the lone 85 is read as 85 1A.
  const struct Case {
    const char* name;
    const char* table;  // hex
    int pairs;
    std::string several, ascii, kept, lost;
    bool exact;
  } cases[] = {
      {"empty table", "", 0, none_several, none_ascii, none_kept, none_lost, true},
      {"a swap", "80 41 41 80", 2, none_several, none_ascii, none_kept, none_lost, true},
      {"a cycle", "80 81 81 82 82 80", 3, none_several, none_ascii, none_kept, none_lost, true},
      {"a pair that changes nothing", "80 80", 1, none_several, none_ascii, none_kept, none_lost,
       true},
      {"a last 1A only ends the text", "80 81 81 80 1A", 2, none_several, none_ascii, none_kept,
       none_lost, true},
      {"ASCII kept", "80 41 81 41", 2,
       "Replacements given by several codes: 1 (2 codes)\n  41 <- 80 81\n",
       "Reversed pairs that translate printable ASCII: 2 (1 code)\n  41 -> 80\n  41 -> 81\n",
       none_kept, none_lost, false},
      {"another code kept", "80 81", 1, none_several, none_ascii,
       "Reversed pairs that change other codes the table keeps: 1 (1 code)\n  81 -> 80\n",
       none_lost, false},
      {"several codes, all changed", "80 82 81 82 82 80", 3,
       "Replacements given by several codes: 1 (2 codes)\n  82 <- 80 81\n", none_ascii, none_kept,
       none_lost, false},
      {"reverse ends at 1A", "80 81 81 1A 82 83 83 82", 4, none_several, none_ascii, none_kept,
       "Pairs the reverse loses: 1\n"
       "  byte 2: 81 1A; its reverse 1A 81 ends the reversed table, with 2 pairs after it\n",
       false},
      {"LF CR reverses to CR LF", "0A 0D", 1, none_several, none_ascii, none_kept,
       "Pairs the reverse loses: 1\n  byte 0: 0A 0D; its reverse 0D 0A is dropped on reading\n",
       false},
      {"CR LF dropped", "0D 0A 80 81 81 80", 2, none_several, none_ascii, none_kept,
       "Pairs the reverse loses: 1\n  byte 0: 0D 0A is dropped on reading\n", false},
      {"1A ends the table", "80 81 81 80 1A 41 42", 2, none_several, none_ascii, none_kept,
       "Pairs the reverse loses: 1\n  byte 4: 1A ends the table; 2 bytes after it are not "
       "read\n",
       false},
      {"odd last byte", "80 81 81 80 85", 3, none_several, none_ascii, none_kept,
       "Pairs the reverse loses: 1\n"
       "  byte 4: 85 is a lone last byte, read as 85 1A; its reverse 1A 85 ends the reversed "
       "table\n",
       false},
  };
  // Each case runs through both step sizes against one expected text; SCOPED_TRACE names the case
  // in any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = Expected(c.pairs, c.several, c.ascii, c.kept, c.lost, c.exact);
    for (std::size_t step : {test::kShortReads, test::kLargeBuffer}) {
      // Starting at false means a case expecting true passes only if Report really set it.
      bool exact = false;
      EXPECT_EQ(Report(Hex(c.table), step, exact), expected);
      EXPECT_EQ(exact, c.exact);
    }
  }
}

}  // namespace
}  // namespace kv::xlt
