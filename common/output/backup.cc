/*
 * Parses a backup CONTROL word into a mode, checks a suffix, and picks a backup name from the
 * names in a directory. ChooseBackupName runs each name through BackupNumber, keeps the highest
 * number with NumberBelow, and adds one with NextNumber, all on decimal strings, so no number is
 * ever converted to an integer.
 */
#include "common/output/backup.h"

#include <algorithm>

namespace kv {
namespace {

struct ControlWord {
  std::string_view word;
  BackupMode mode;
};

constexpr ControlWord kControlWords[] = {
    {"none", BackupMode::kNone},         {"off", BackupMode::kNone},
    {"numbered", BackupMode::kNumbered}, {"t", BackupMode::kNumbered},
    {"existing", BackupMode::kExisting}, {"nil", BackupMode::kExisting},
    {"simple", BackupMode::kSimple},     {"never", BackupMode::kSimple},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the decimal number `a` is below `b` (neither with a leading zero).
bool NumberBelow(std::string_view a, std::string_view b) {
  // Without leading zeros a shorter number is smaller, and at equal length text order is numeric
  // order: "9" is below "10" by length, "12" below "19" by text. An empty `a` is below every
  // number, which ChooseBackupName uses as "none seen yet".
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// `number` + 1, in decimal.
std::string NextNumber(std::string_view number) {
  std::string next(number);
  auto digit = next.rbegin();
  // Trailing nines turn to zeros and carry: "129" gives "130"; "99" runs off the front as "00",
  // and a 1 is put before it to give "100".
  for (; digit != next.rend() && *digit == '9'; ++digit) *digit = '0';
  if (digit == next.rend()) return "1" + next;
  ++*digit;
  return next;
}

}  // namespace

ControlMatch ParseBackupControl(std::string_view word, BackupMode& mode) {
  if (word.empty()) {
    mode = BackupMode::kExisting;
    return ControlMatch::kFound;
  }
  // Whole words are tried before beginnings, so a full word is taken as it stands.
  for (const ControlWord& control : kControlWords) {
    if (control.word == word) {
      mode = control.mode;
      return ControlMatch::kFound;
    }
  }
  bool found = false;
  BackupMode match = BackupMode::kNone;
  // "s" begins only simple and is found; "n" begins none, numbered, nil and never, of three
  // meanings, and is ambiguous.
  for (const ControlWord& control : kControlWords) {
    if (control.word.substr(0, word.size()) != word) continue;
    // A beginning shared by words of different meanings is ambiguous;
    // "ni" (nil) and "ne" (never) are not.
    if (found && match != control.mode) return ControlMatch::kAmbiguous;
    found = true;
    match = control.mode;
  }
  if (!found) return ControlMatch::kInvalid;
  mode = match;
  return ControlMatch::kFound;
}

std::string_view BackupControlWords() {
  return "none, off, numbered, t, existing, nil, simple, never";
}

bool IsValidBackupSuffix(std::string_view suffix) {
#ifdef _WIN32
  constexpr std::string_view kSeparators = "/\\:";
#else
  constexpr std::string_view kSeparators = "/";
#endif
  return !suffix.empty() && suffix.find_first_of(kSeparators) == std::string_view::npos;
}

std::optional<std::string_view> BackupNumber(std::string_view base, std::string_view name) {
  // The 4 is ".~", one digit and "~", so the number taken below is never empty, which front()
  // relies on.
  if (name.size() < base.size() + 4 || name.substr(0, base.size()) != base) return std::nullopt;
  std::string_view rest = name.substr(base.size());
  if (rest.substr(0, 2) != ".~" || rest.back() != '~') return std::nullopt;
  const std::string_view number = rest.substr(2, rest.size() - 3);
  // "kv.~012~" is no backup of "kv": a leading zero would spoil NumberBelow's length comparison.
  if (number.front() == '0' || !std::all_of(number.begin(), number.end(), IsDigit)) {
    return std::nullopt;
  }
  return number;
}

std::string ChooseBackupName(std::string_view base, const BackupPolicy& policy,
                             const std::vector<std::string>& directory) {
  std::string_view highest;
  if (policy.mode == BackupMode::kNumbered || policy.mode == BackupMode::kExisting) {
    for (const std::string& name : directory) {
      std::optional<std::string_view> number = BackupNumber(base, name);
      if (number && NumberBelow(highest, *number)) highest = *number;
    }
  }
  // Existing turns numbered only when a numbered backup was found: beside "kv.~3~" and "kv.~12~"
  // the name is "kv.~13~"; with none, existing gives "kv~" under the default suffix and numbered
  // gives "kv.~1~".
  const bool numbered = policy.mode == BackupMode::kNumbered ||
                        (policy.mode == BackupMode::kExisting && !highest.empty());
  if (!numbered) return std::string(base) + policy.suffix;
  return std::string(base) + ".~" + (highest.empty() ? "1" : NextNumber(highest)) + "~";
}

}  // namespace kv
