// UTF-8 <-> code page through the tables, against the converter alone: for
// any bytes, cut anywhere into two calls as a stream would, both roads use
// the same input, give the same bytes and name the same problem. From
// UTF-8, the widest road the processor has and the portable road both; to
// UTF-8, a page with a character for every byte also converts any text
// whole, straight into a buffer. The first input byte picks the page.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/charset/charset.h"
#include "common/charset/charset_table.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr int kPages[] = {866, 437, 850, 852, 1251, 1252};

struct Outcome {
  std::string out;
  std::size_t used = 0;
  kv::CharsetProblem problem;
};

// Converts `text` in two calls, the first cut short at `cut` as a stream
// hands over its blocks, and the rest with what the first call left.
Outcome InTwoCalls(kv::CharsetConverter& converter, std::string_view text, std::size_t cut) {
  Outcome outcome;
  outcome.used = converter.Convert(text.substr(0, cut), false, outcome.out, outcome.problem);
  if (outcome.problem.kind != kv::CharsetProblem::Kind::kNone) return outcome;
  outcome.used += converter.Convert(text.substr(outcome.used), true, outcome.out, outcome.problem);
  return outcome;
}

void Compare(kv::CharsetConverter& table, kv::CharsetConverter& alone, std::string_view text,
             std::size_t cut) {
  const Outcome a = InTwoCalls(table, text, cut);
  const Outcome b = InTwoCalls(alone, text, cut);
  FUZZ_CHECK(a.used == b.used);
  FUZZ_CHECK(a.out == b.out);
  FUZZ_CHECK(a.problem.kind == b.problem.kind);
  FUZZ_CHECK(a.problem.bytes == b.problem.bytes);
  FUZZ_CHECK(a.problem.code_point == b.problem.code_point);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int page = kPages[data[0] % (sizeof kPages / sizeof kPages[0])];
  const std::size_t cut_seed = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t cut = text.empty() ? 0 : cut_seed * 7919 % (text.size() + 1);
  const std::string name = "CP" + std::to_string(page);
  static std::unique_ptr<kv::CharsetConverter> to_page[sizeof kPages / sizeof kPages[0]];
  static std::unique_ptr<kv::CharsetConverter> to_page_portable[sizeof kPages / sizeof kPages[0]];
  static std::unique_ptr<kv::CharsetConverter> to_page_alone[sizeof kPages / sizeof kPages[0]];
  static std::unique_ptr<kv::CharsetConverter> from_page[sizeof kPages / sizeof kPages[0]];
  static std::unique_ptr<kv::CharsetConverter> from_page_alone[sizeof kPages / sizeof kPages[0]];
  const std::size_t i = data[0] % (sizeof kPages / sizeof kPages[0]);
  if (!to_page[i]) {
    to_page[i] = kv::OpenToCodePage("UTF-8", page);
    kv::ChooseTableRoad(kv::TableRoad::kPortable);
    to_page_portable[i] = kv::OpenToCodePage("UTF-8", page);
    kv::ChooseTableRoad(kv::TableRoad::kWidest);
    to_page_alone[i] = kv::OpenCharsets("UTF-8", name);
    from_page[i] = kv::OpenFromCodePage(page, "UTF-8");
    from_page_alone[i] = kv::OpenCharsets(name, "UTF-8");
  }
  if (!to_page[i] || !to_page_portable[i] || !to_page_alone[i] || !from_page[i] ||
      !from_page_alone[i])
    return 0;
  Compare(*to_page[i], *to_page_alone[i], text, cut);
  Compare(*to_page_portable[i], *to_page_alone[i], text, cut);
  Compare(*from_page[i], *from_page_alone[i], text, cut);
  // A page with a character for every byte also converts straight into a
  // buffer, any text whole.
  if (from_page[i]->TakesAnyInput()) {
    std::string straight(
        kv::CharsetConverter::kMostPerInputByte * text.size() + kv::CharsetConverter::kConvertSlack,
        '\0');
    straight.resize(from_page[i]->ConvertAll(text, straight.data()));
    const Outcome alone = InTwoCalls(*from_page_alone[i], text, text.size());
    FUZZ_CHECK(alone.problem.kind == kv::CharsetProblem::Kind::kNone);
    FUZZ_CHECK(straight == alone.out);
  }
  return 0;
}
