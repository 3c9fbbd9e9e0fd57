// The memory pool: block sizes and alignment, first fit with its spare-header
// rule, coalescing, the largest block, out of memory and double free.
#include "lib/mem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "lib/ses.h"

namespace {

class MemPool : public ::testing::Test {
 protected:
  void SetUp() override { mem_reset(); }
  void TearDown() override { mem_reset(); }
};

TEST_F(MemPool, SizesRoundUpToWholeHeadersAndBlocksAlignForAnyObject) {
  struct Case {
    unsigned asked;
    unsigned usable;
  };
  const unsigned h = MEM_HEADER_SIZE;
  const Case cases[] = {{0, 0},         {1, h},       {h - 1, h},     {h, h},
                        {h + 1, 2 * h}, {100, 7 * h}, {1000, 63 * h}, {65535, 4096 * h}};
  for (const Case& c : cases) {
    void* p = mem_alloc(c.asked);
    ASSERT_NE(p, nullptr) << c.asked;
    EXPECT_EQ(mem_block_size(p), c.usable) << c.asked;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << c.asked;
    std::memset(p, 0xAB, c.usable);  // the whole usable size belongs to the block
  }
}

TEST_F(MemPool, BlocksFollowEachOtherBehindOneHeader) {
  auto* a = static_cast<unsigned char*>(mem_alloc(40));
  auto* b = static_cast<unsigned char*>(mem_alloc(40));
  EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>(48 + MEM_HEADER_SIZE));
}

TEST_F(MemPool, LargestBlockOfAFreshArenaAndOneByteMore) {
  void* p = mem_alloc(MEM_LARGEST_BLOCK);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mem_block_size(p), MEM_LARGEST_BLOCK);
  mem_reset();
  EXPECT_EQ(mem_alloc(MEM_LARGEST_BLOCK + 1), nullptr);
  EXPECT_EQ(mem_alloc(static_cast<unsigned>(MEM_ARENA_SIZE) * 2), nullptr);
  EXPECT_NE(mem_alloc(16), nullptr);  // a failed walk leaves the pool usable
}

TEST_F(MemPool, FirstFitTakesAFreedHoleOnlyWithMoreThanAHeaderToSpare) {
  const unsigned h = MEM_HEADER_SIZE;
  struct Case {
    unsigned asked;
    bool in_hole;
  };
  // The hole has 7 headers' worth of usable bytes (an allocation of 100).
  const Case cases[] = {
      {7 * h, false}, {6 * h, false}, {6 * h - 1, false}, {5 * h, true}, {1, true}};
  for (const Case& c : cases) {
    mem_reset();
    void* a = mem_alloc(100);
    void* hole = mem_alloc(100);
    void* c3 = mem_alloc(100);
    ASSERT_TRUE(a && hole && c3);
    mem_free(hole);
    void* p = mem_alloc(c.asked);
    EXPECT_EQ(p == hole, c.in_hole) << c.asked;
    EXPECT_GT(p, a);
  }
}

TEST_F(MemPool, FreeingNeighboursCoalescesThemIntoOneBlock) {
  void* a = mem_alloc(100);  // 112 usable each
  void* b = mem_alloc(100);
  void* c = mem_alloc(100);
  ASSERT_TRUE(a && b && c);
  mem_free(b);
  mem_free(a);
  // a + header + b = 240 usable bytes: 208 fits there with two headers spare.
  EXPECT_EQ(mem_alloc(208), a);
  mem_free(c);
  EXPECT_EQ(mem_block_size(c), 0u);
}

TEST_F(MemPool, ResetEmptiesThePool) {
  void* a = mem_alloc(MEM_LARGEST_BLOCK / 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(mem_alloc(MEM_LARGEST_BLOCK), nullptr);
  mem_reset();
  EXPECT_EQ(mem_block_size(a), 0u);
  EXPECT_NE(mem_alloc(MEM_LARGEST_BLOCK), nullptr);
}

TEST_F(MemPool, OutOfMemoryTextNamesTheProgramSectionAndSize) {
  std::memcpy(ses_module_code, "KXOE", 5);
  ses_program_number = 3;
  std::memcpy(ses_version, "03.02", 6);
  char text[128];
  mem_oom_text(text, sizeof text, 7, 70000);
  EXPECT_STREQ(text, "\aKXOE03:03.02:7/26R Out Of Memory. Size Needed - 70000");
  ses_module_code[0] = 0;
}

using MemPoolDeath = MemPool;

TEST_F(MemPoolDeath, OutOfMemoryEndsTheRunWithStatusOne) {
  EXPECT_EXIT(
      {
        while (mem_alloc(60000) != nullptr) {
        }
        mem_out_of_memory(4, 60000);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(MemPoolDeath, DoubleFreeStrayPointerAndStalePointerEndTheRun) {
  EXPECT_EXIT(
      {
        void* p = mem_alloc(10);
        mem_free(p);
        mem_free(p);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        auto* p = static_cast<unsigned char*>(mem_alloc(64));
        mem_free(p + 16);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        void* p = mem_alloc(10);
        mem_reset();
        mem_free(p);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
