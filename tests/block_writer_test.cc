#include "common/output/block_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv {
namespace {

constexpr std::size_t kBlock = BlockWriter::kBlockSize;

// Where the blocks go: kept in memory, with a write that fails on request
// and one that takes its time, so that the converting side runs ahead.
struct Destination {
  std::mutex mutex;
  std::string bytes;
  int calls = 0;
  int fail_at_call = -1;  // this call and no other fails with ENOSPC
  bool slow = false;

  BlockWriter::WriteFunction Function() {
    return [this](const std::uint8_t* data, std::size_t count) {
      if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard<std::mutex> lock(mutex);
      if (calls++ == fail_at_call) return ENOSPC;
      bytes.append(reinterpret_cast<const char*>(data), count);
      return 0;
    };
  }
  BlockWriter::PatchFunction PatchFunction() {
    return [this](std::uint64_t offset, const std::uint8_t* data, std::size_t count) {
      std::lock_guard<std::mutex> lock(mutex);
      if (offset + count > bytes.size()) return EINVAL;  // not written yet
      if (calls++ == fail_at_call) return ENOSPC;
      bytes.replace(static_cast<std::size_t>(offset), count, reinterpret_cast<const char*>(data),
                    count);
      return 0;
    };
  }
  std::string Bytes() {
    std::lock_guard<std::mutex> lock(mutex);
    return bytes;
  }
};

// Blocks of several sizes (an empty one, whole ones, short ones), each
// filled with its own letter.
std::vector<std::string> SomeBlocks() {
  std::vector<std::string> blocks;
  const std::size_t sizes[] = {kBlock, 17, 0, kBlock, kBlock - 1, 1, kBlock, 4096};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    blocks.emplace_back(sizes[i], static_cast<char>('a' + i));
  }
  return blocks;
}

void HandAll(BlockWriter& writer, const std::vector<std::string>& blocks) {
  for (const std::string& block : blocks) {
    std::memcpy(writer.block(), block.data(), block.size());
    writer.Hand(block.size());
  }
}

TEST(BlockWriter, WritesEveryBlockInOrderOnEitherThread) {
  const std::vector<std::string> blocks = SomeBlocks();
  std::string expected;
  for (const std::string& block : blocks) expected += block;
  for (bool threaded : {false, true}) {
    for (bool slow : {false, true}) {
      SCOPED_TRACE(std::to_string(threaded) + " " + std::to_string(slow));
      Destination to;
      to.slow = slow;
      BlockWriter writer(to.Function(), to.PatchFunction());
      bool ran_on_thread = false;
      if (threaded) writer.Start([&ran_on_thread] { ran_on_thread = true; });
      HandAll(writer, blocks);
      EXPECT_EQ(writer.handed(), expected.size());
      EXPECT_EQ(writer.Finish(), 0);
      EXPECT_EQ(ran_on_thread, threaded);
      EXPECT_TRUE(to.Bytes() == expected);
    }
  }
}

// Whichever block fails, the failure is kept and reported, the blocks before
// it are written whole and none after it is tried.
TEST(BlockWriter, TheFirstFailureIsKeptAndLaterBlocksAreDropped) {
  const std::vector<std::string> blocks = SomeBlocks();
  // The write function is not called for an empty block: count the calls.
  std::vector<std::size_t> written_blocks;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!blocks[i].empty()) written_blocks.push_back(i);
  }
  for (bool threaded : {false, true}) {
    for (std::size_t call = 0; call < written_blocks.size(); ++call) {
      SCOPED_TRACE(std::to_string(threaded) + " call " + std::to_string(call));
      Destination to;
      to.fail_at_call = static_cast<int>(call);
      BlockWriter writer(to.Function(), to.PatchFunction());
      if (threaded) writer.Start(nullptr);
      HandAll(writer, blocks);
      EXPECT_EQ(writer.Finish(), ENOSPC);
      EXPECT_EQ(writer.error(), ENOSPC);
      EXPECT_EQ(to.calls, static_cast<int>(call) + 1);
      std::string expected;
      for (std::size_t i = 0; i < written_blocks[call]; ++i) expected += blocks[i];
      EXPECT_TRUE(to.Bytes() == expected);
    }
  }
}

TEST(BlockWriter, WaitWrittenReturnsOnceTheBytesAreThere) {
  Destination to;
  to.slow = true;
  BlockWriter writer(to.Function(), to.PatchFunction());
  writer.Start(nullptr);
  HandAll(writer, SomeBlocks());
  for (std::uint64_t count : {std::uint64_t{1}, std::uint64_t{kBlock} + 17, writer.handed()}) {
    EXPECT_EQ(writer.WaitWritten(count), 0);
    EXPECT_GE(to.Bytes().size(), count);
  }
  EXPECT_EQ(writer.Finish(), 0);
}

TEST(BlockWriter, WaitWrittenReportsAFailureBeforeTheBytes) {
  Destination to;
  to.fail_at_call = 0;
  BlockWriter writer(to.Function(), to.PatchFunction());
  writer.Start(nullptr);
  HandAll(writer, SomeBlocks());
  EXPECT_EQ(writer.WaitWritten(writer.handed()), ENOSPC);
  EXPECT_EQ(writer.Finish(), ENOSPC);
  EXPECT_EQ(to.calls, 1);
}

// Patches of bytes handed over, written or still on their way, land after
// the bytes they change, in their order: two patches of one place keep the
// later one's bytes.
TEST(BlockWriter, PatchesComeAfterTheBytesTheyChange) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow);
    Destination to;
    to.slow = slow;
    BlockWriter writer(to.Function(), to.PatchFunction());
    writer.Start(nullptr);
    std::string expected;
    for (int i = 0; i < 12; ++i) {
      const std::string block(i % 3 == 0 ? 100 : kBlock, static_cast<char>('a' + i));
      std::memcpy(writer.block(), block.data(), block.size());
      writer.Hand(block.size());
      expected += block;
      // The first bytes of the block just handed (likely on its way), then
      // the same place again, then bytes of the first block, long written.
      const std::size_t start = expected.size() - block.size();
      for (const char* patch : {"XYZ", "Q"}) {
        writer.Patch(start, patch, std::strlen(patch));
        expected.replace(start, std::strlen(patch), patch);
      }
      writer.Patch(5, "P", 1);
      expected[5] = 'P';
    }
    EXPECT_EQ(writer.Finish(), 0);
    EXPECT_TRUE(to.Bytes() == expected);
  }
}

// An abandoned output stops at once: the block being written is finished,
// those handed over after it are dropped.
TEST(BlockWriter, CancelDropsWhatIsNotWritten) {
  std::atomic<int> calls{0};
  BlockWriter writer(
      [&calls](const std::uint8_t*, std::size_t) {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
      },
      nullptr);
  writer.Start(nullptr);
  writer.Hand(kBlock);
  writer.Hand(kBlock);
  while (calls == 0) std::this_thread::yield();
  writer.Cancel();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(writer.error(), 0);
}

}  // namespace
}  // namespace kv
