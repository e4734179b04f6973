// The backup's words, names and options, in memory (the files themselves:
// backup_cli_test.cc).
#include "common/output/backup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program/backup_option.h"

namespace kv {
namespace {

// Each word is tried whole and as a beginning: "nu", "no", "ni" and "ne" each start one word only,
// but "n" starts none, nil, numbered and never, so it is ambiguous. Matching is case-sensitive
// ("Simple" is invalid), and an empty word gives existing.
TEST(BackupControl, WordsAndTheirBeginnings) {
  struct Case {
    const char* word;
    ControlMatch match;
    BackupMode mode;
  };
  const Case kCases[] = {
      {"none", ControlMatch::kFound, BackupMode::kNone},
      {"off", ControlMatch::kFound, BackupMode::kNone},
      {"numbered", ControlMatch::kFound, BackupMode::kNumbered},
      {"t", ControlMatch::kFound, BackupMode::kNumbered},
      {"existing", ControlMatch::kFound, BackupMode::kExisting},
      {"nil", ControlMatch::kFound, BackupMode::kExisting},
      {"simple", ControlMatch::kFound, BackupMode::kSimple},
      {"never", ControlMatch::kFound, BackupMode::kSimple},
      {"", ControlMatch::kFound, BackupMode::kExisting},  // VERSION_CONTROL set but empty
      {"nu", ControlMatch::kFound, BackupMode::kNumbered},
      {"no", ControlMatch::kFound, BackupMode::kNone},
      {"ni", ControlMatch::kFound, BackupMode::kExisting},
      {"ne", ControlMatch::kFound, BackupMode::kSimple},
      {"e", ControlMatch::kFound, BackupMode::kExisting},
      {"s", ControlMatch::kFound, BackupMode::kSimple},
      {"n", ControlMatch::kAmbiguous, BackupMode::kNone},
      {"numbers", ControlMatch::kInvalid, BackupMode::kNone},
      {"Simple", ControlMatch::kInvalid, BackupMode::kNone},
      {"tt", ControlMatch::kInvalid, BackupMode::kNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    // The mode is compared only when the word is found, because these cases make no promise about
    // what an ambiguous or invalid word leaves in it.
    BackupMode mode = BackupMode::kNone;
    EXPECT_EQ(ParseBackupControl(c.word, mode), c.match);
    if (c.match == ControlMatch::kFound) {
      EXPECT_EQ(mode, c.mode);
    }
  }
}

// Numbered takes one past the highest backup number. Existing takes a number only when a numbered
// backup is already there, and otherwise uses its own suffix. Simple ignores the directory and
// always gives the name plus ".bak".
TEST(BackupName, NumberedAfterTheHighest) {
  const BackupPolicy numbered{BackupMode::kNumbered, "~"};
  const BackupPolicy existing{BackupMode::kExisting, ".bak"};
  const BackupPolicy simple{BackupMode::kSimple, ".bak"};
  struct Case {
    std::vector<std::string> directory;
    const char* numbered;
    const char* existing;
  };
  // Numbers are compared by value, so {9, 10, 2} gives 11 where comparing strings would pick 9.
  // Going past 18446744073709551615 adds a digit instead of wrapping. The last case shows that
  // zero, a leading zero, non-digits, trailing text and other base names are not counted.
  const Case kCases[] = {
      {{}, "kv.phn.~1~", "kv.phn.bak"},
      {{"kv.phn", "kv.phn~", "kv.phn.bak"}, "kv.phn.~1~", "kv.phn.bak"},
      {{"kv.phn.~1~", "kv.phn.~2~"}, "kv.phn.~3~", "kv.phn.~3~"},
      // Compared as numbers, carried as decimal strings of any length.
      {{"kv.phn.~9~", "kv.phn.~10~", "kv.phn.~2~"}, "kv.phn.~11~", "kv.phn.~11~"},
      {{"kv.phn.~99~"}, "kv.phn.~100~", "kv.phn.~100~"},
      {{"kv.phn.~18446744073709551615~"},
       "kv.phn.~18446744073709551616~",
       "kv.phn.~18446744073709551616~"},
      {{"kv.phn.~99999999999999999999999~"},
       "kv.phn.~100000000000000000000000~",
       "kv.phn.~100000000000000000000000~"},
      // Not numbered backups of kv.phn.
      {{"kv.phn.~0~", "kv.phn.~07~", "kv.phn.~~", "kv.phn.~1x~", "kv.phn.~5~.lst", "kv.phn2.~5~",
        "xkv.phn.~5~", "kv.phn.~5"},
       "kv.phn.~1~",
       "kv.phn.bak"},
  };
  for (const Case& c : kCases) {
    // The trace prints the whole directory list, so a failure names the case it came from.
    SCOPED_TRACE(testing::PrintToString(c.directory));
    EXPECT_EQ(ChooseBackupName("kv.phn", numbered, c.directory), c.numbered);
    EXPECT_EQ(ChooseBackupName("kv.phn", existing, c.directory), c.existing);
    EXPECT_EQ(ChooseBackupName("kv.phn", simple, c.directory), "kv.phn.bak");
  }
}

// A suffix must be non-empty; "/x" and "../x" are refused because a slash would move the backup
// out of the file's directory.
TEST(BackupSuffix, StaysBesideTheFile) {
  EXPECT_TRUE(IsValidBackupSuffix("~"));
  EXPECT_TRUE(IsValidBackupSuffix(".orig"));
  EXPECT_FALSE(IsValidBackupSuffix(""));
  EXPECT_FALSE(IsValidBackupSuffix("/x"));
  EXPECT_FALSE(IsValidBackupSuffix("../x"));
}

// The options leave the rest of the command line as it was, in its order.
TEST(BackupOptions, TakenOutOfTheCommandLine) {
  // argc is 5 because it counts the entries before the terminating nullptr. The remaining argv
  // keeps that terminator, which is checked at index 3.
  const char* const argv[] = {"bookvert", "--backup=t", "-R", "--suffix=.old", "in.lst", nullptr};
  const BackupOptions options = TakeBackupOptions(5, argv, nullptr, nullptr);
  EXPECT_EQ(options.fault, "");
  EXPECT_EQ(options.policy.mode, BackupMode::kNumbered);
  EXPECT_EQ(options.policy.suffix, ".old");
  ASSERT_EQ(options.argc(), 3);
  EXPECT_STREQ(options.argv()[0], "bookvert");
  EXPECT_STREQ(options.argv()[1], "-R");
  EXPECT_STREQ(options.argv()[2], "in.lst");
  EXPECT_EQ(options.argv()[3], nullptr);
}

TEST(BackupOptions, TheEnvironmentOnlyWithAnOption) {
  const char* const plain[] = {"tabflip", "a", "b", nullptr};
  // Without --backup, a bogus control word and the ".old" suffix are both ignored: there is no
  // fault, the mode is none, and argc stays at 3.
  const BackupOptions none = TakeBackupOptions(3, plain, "bogus", ".old");
  EXPECT_EQ(none.fault, "");
  EXPECT_EQ(none.policy.mode, BackupMode::kNone);
  EXPECT_EQ(none.argc(), 3);

  const char* const backup[] = {"tabflip", "--backup", "a", "b", nullptr};
  // A bare --backup takes its mode from the third argument, so "never" gives simple, and it takes
  // the suffix from the fourth.
  const BackupOptions from_env = TakeBackupOptions(4, backup, "never", ".old");
  EXPECT_EQ(from_env.policy.mode, BackupMode::kSimple);
  EXPECT_EQ(from_env.policy.suffix, ".old");
  // An empty suffix falls back to "~". With no control word the mode defaults to existing, and an
  // unknown control word becomes a fault.
  EXPECT_EQ(TakeBackupOptions(4, backup, "", "").policy.suffix, "~");
  EXPECT_EQ(TakeBackupOptions(4, backup, nullptr, nullptr).policy.mode, BackupMode::kExisting);
  EXPECT_NE(TakeBackupOptions(4, backup, "bogus", nullptr).fault, "");
}

// Without --backup and --suffix a backup is kept only where the old file
// holds what the new one cannot; any option, --backup=none too, decides.
TEST(BackupOptions, KeptUnaskedOnlyWhereTheOldFileWouldBeLost) {
  // With no option given, these argument lists leave the choice to BackupToKeep.
  const char* const plain[] = {"bookvert", "-R", "a.lst", nullptr};
  const char* const none[] = {"bookvert", "--backup=none", "-R", "a.lst", nullptr};
  const char* const simple[] = {"bookvert", "--backup=simple", "-R", "a.lst", nullptr};
  struct Case {
    const char* name;
    BackupOptions options;
    bool would_be_lost;
    BackupMode mode;
    std::string suffix;
  } cases[] = {
      {"nothing to lose", TakeBackupOptions(3, plain, nullptr, nullptr), false, BackupMode::kNone,
       "~"},
      {"kept unasked", TakeBackupOptions(3, plain, nullptr, nullptr), true, BackupMode::kExisting,
       "~"},
      {"with the environment's suffix", TakeBackupOptions(3, plain, "numbered", ".old"), true,
       BackupMode::kExisting, ".old"},
      {"an invalid suffix in the environment", TakeBackupOptions(3, plain, nullptr, "a/b"), true,
       BackupMode::kExisting, "~"},
      {"--backup=none", TakeBackupOptions(4, none, nullptr, nullptr), true, BackupMode::kNone, "~"},
      {"--backup=simple", TakeBackupOptions(4, simple, nullptr, nullptr), false,
       BackupMode::kSimple, "~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // If the old file would be lost and no option was given, the result is existing mode. It keeps
    // a valid suffix from the environment but ignores its control word ("numbered" still gives
    // existing), and "a/b" falls back to "~". An explicit --backup wins in both directions.
    const BackupPolicy policy = BackupToKeep(c.options, c.would_be_lost);
    EXPECT_EQ(policy.mode, c.mode);
    // The suffix is compared only when a backup is kept; with kNone it has no meaning.
    if (policy.mode != BackupMode::kNone) {
      EXPECT_EQ(policy.suffix, c.suffix);
    }
  }
}

}  // namespace
}  // namespace kv
