#include <gtest/gtest.h>

#include <vector>

#include "core/alloc.h"
#include "core/heap.h"
#include "runtime/file_table.h"

namespace {

using namespace alloc_state;

struct AllocTest : ::testing::Test {
  void SetUp() override {
    alloc_init();
    file_table_init();   // fatal errors are reported on the standard error file
    flush_caches();
  }
  void TearDown() override {
    return_to_heap_mode = false;
    heap_set_limit(0);
  }
};

TEST_F(AllocTest, ClassMapChoosesTheSmallestClassThatFits) {
  struct Case { uint32_t n, cls; } cases[] = {
      {1, 8}, {8, 8}, {9, 16}, {20, 24}, {33, 48}, {49, 64}, {100, 128}, {129, 192}, {1000, 1024}, {1024, 1024},
  };
  for (auto c : cases) EXPECT_EQ(class_size[size_class(c.n)], c.cls) << c.n;
}

TEST_F(AllocTest, SmallBlocksComeBackFromTheirClassList) {
  uint32_t p = alloc(20);
  EXPECT_EQ(p % 8, 0u);
  EXPECT_EQ(block_size(p), 24u);          // served as the 24-byte class
  dealloc(p);
  EXPECT_EQ(cache_count, 2);
  EXPECT_EQ(alloc(17), p);                // the same class reuses the block
  EXPECT_EQ(cache_count, 0);
  dealloc(p);
}

TEST_F(AllocTest, FreedBlockGoesToTheLargestClassItHolds) {
  uint32_t p = heap_malloc(40);
  ASSERT_EQ(heap_size(p), 40u);
  dealloc(p);
  EXPECT_EQ(class_head[size_class(32)], p);
  EXPECT_EQ(class_head[size_class(48)], 0u);
  EXPECT_EQ(alloc(32), p);
  dealloc(p);
}

TEST_F(AllocTest, LargeBlocksAreNeverCached) {
  const uint64_t used = heap_stats().used_bytes;
  uint32_t p = alloc(1025);
  EXPECT_GE(block_size(p), 1025u);
  dealloc(p);
  EXPECT_EQ(cache_count, 0);
  EXPECT_EQ(heap_stats().used_bytes, used);
}

TEST_F(AllocTest, DoubleCache) {
  uint32_t a = alloc_double_block(), b = alloc_double_block();
  EXPECT_EQ(a % 8, 0u);
  EXPECT_NE(a, b);
  free_double_block(a);
  free_double_block(b);
  EXPECT_EQ(cache_count, 2);
  EXPECT_EQ(alloc_double_block(), b);      // last in, first out
  EXPECT_EQ(alloc_double_block(), a);
  EXPECT_EQ(cache_count, 0);
  free_double_block(a);
  free_double_block(b);
}

TEST_F(AllocTest, TrimAboveTheLimitReturnsOneBlockPerList) {
  std::vector<uint32_t> small;
  for (int i = 0; i < 1100; ++i) small.push_back(alloc(8));
  std::vector<uint32_t> dbl;
  for (int i = 0; i < 10; ++i) dbl.push_back(alloc_double_block());
  for (uint32_t p : small) dealloc(p);
  for (uint32_t p : dbl) free_double_block(p);
  ASSERT_EQ(cache_count, 2210);
  uint32_t big = alloc(4000);             // goes to the heap, trimming first
  EXPECT_EQ(cache_count, 2210 - 2 - 1);
  dealloc(big);
}

TEST_F(AllocTest, ReturnToHeapModeFreesAboveTheLimit) {
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 1010; ++i) blocks.push_back(alloc(64));
  uint32_t d = alloc_double_block();
  return_to_heap_mode = true;
  for (uint32_t p : blocks) dealloc(p);
  EXPECT_EQ(cache_count, 2002);           // caching stops once the count is above 2000
  free_double_block(d);
  EXPECT_EQ(cache_count, 2002);
  return_to_heap_mode = false;
  uint32_t e = alloc(64);
  dealloc(e);
  EXPECT_EQ(cache_count, 2002);           // without the mode every small block is kept
}

TEST_F(AllocTest, ResizeKeepsContentsAndGrowsInPlace) {
  uint32_t p = alloc(2000);
  for (uint32_t i = 0; i < 2000; ++i) at(p)[i] = uint8_t(i * 7);
  uint32_t q = resize(p, 5000);            // nothing after it: grows where it is
  EXPECT_EQ(q, p);
  uint32_t blocker = alloc(2000);          // now something follows it
  uint32_t r = resize(q, 20000);
  EXPECT_NE(r, q);
  EXPECT_EQ(r % 8, 0u);
  for (uint32_t i = 0; i < 2000; ++i) ASSERT_EQ(at(r)[i], uint8_t(i * 7));
  dealloc(blocker);
  dealloc(r);
  EXPECT_TRUE(heap_check());
}

TEST_F(AllocTest, CachesAreEmptiedBeforeMemoryRunsOut) {
  // Fill the heap up to a low limit with small blocks, free them into the caches, then ask
  // for a block that only fits once the cached blocks have gone back to the heap.
  heap_set_limit(heap_stats().top + (1 << 20));
  std::vector<uint32_t> blocks;
  for (uint32_t p; (p = heap_malloc(1000));) blocks.push_back(p);
  for (uint32_t p : blocks) dealloc(p);
  ASSERT_GT(cache_count, 2000);
  uint32_t big = alloc(600000);
  EXPECT_NE(big, 0u);
  EXPECT_EQ(cache_count, 0);
  EXPECT_FALSE(out_of_memory);
  dealloc(big);
  EXPECT_TRUE(heap_check());
}

TEST_F(AllocTest, ExhaustionIsTheOutOfMemoryError) {
  heap_set_limit(heap_stats().top + (1 << 20));
  EXPECT_EXIT(
      {
        for (;;) alloc(100000);
      },
      testing::ExitedWithCode(1), "Your program has run out of memory.\nOne moment please...");
  EXPECT_EXIT(alloc(0xFFFFFF00u), testing::ExitedWithCode(1), "run out of memory");
}

TEST_F(AllocTest, CallBackPseudoVariables) {
  for (uint32_t v : callback_vars) {
    ASSERT_NE(v, 0u);
    EXPECT_EQ(*at<int32_t>(v), -0x40000001);      // NOVALUE
    EXPECT_EQ(*at<uint8_t>(v + 8), 3);            // temporary
  }
}

#ifdef TX_ALLOC_DEBUG
TEST_F(AllocTest, DebugModeCatchesWritesAfterFreeAndDoubleFrees) {
  uint32_t p = alloc(64);
  dealloc(p);
  EXPECT_DEATH(dealloc(p), "freed twice");
  at<uint32_t>(p)[3] = 1;
  EXPECT_DEATH(alloc(64), "written after it was freed");
  at<uint32_t>(p)[3] = kPoison;
  EXPECT_EQ(alloc(64), p);
  dealloc(p);
}
#endif

}  // namespace
