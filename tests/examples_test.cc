// The bundled samples are the project's own: regenerating them gives the
// same bytes.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace kv::test {
namespace {

TEST(Examples, SamplePhonebookIsReproducible) {
  TempDir dir;
  RunResult run = RunProgram(KV_MAKE_SAMPLE_PHONEBOOK, {dir / "kv.phn"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadFile(dir / "kv.phn") == ReadFile(KV_SOURCE_DIR "/examples/kv.phn"));
}

TEST(Examples, SampleXlatFileIsReproducible) {
  TempDir dir;
  RunResult run = RunProgram(KV_MAKE_SAMPLE_XLAT, {dir / "xlat866.bin"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadFile(dir / "xlat866.bin") == ReadFile(KV_SOURCE_DIR "/examples/xlat866.bin"));
}

}  // namespace
}  // namespace kv::test
