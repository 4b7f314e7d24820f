#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/alloc.h"
#include "core/heap.h"

namespace {

struct Live {
  uint32_t p, n, seed;
};

void fill(const Live& b) {
  uint32_t x = b.seed;
  for (uint32_t i = 0; i < b.n; i += 4) {
    x = x * 1103515245u + 12345u;
    if (i + 4 <= b.n) {
      *at<uint32_t>(b.p + i) = x;
    }
  }
}

bool intact(const Live& b, uint32_t n) {
  uint32_t x = b.seed;
  for (uint32_t i = 0; i + 4 <= n; i += 4) {
    x = x * 1103515245u + 12345u;
    if (*at<uint32_t>(b.p + i) != x) return false;
  }
  return true;
}

uint32_t pick_size(std::mt19937& rng) {
  switch (rng() % 8) {
    case 0: return 1 + rng() % 16;
    case 1: case 2: case 3: return 1 + rng() % 256;
    case 4: case 5: return 1 + rng() % 2048;
    case 6: return 1 + rng() % 40000;
    default: return 1 + rng() % 600000;
  }
}

// One workload, through the system heap directly and through the allocator above it.
template <class Alloc, class Resize, class Free, class Check>
void random_workload(unsigned seed, Alloc alloc_fn, Resize resize_fn, Free free_fn, Check check) {
  std::mt19937 rng(seed);
  std::vector<Live> live;
  for (int step = 0; step < 20000; ++step) {
    unsigned op = rng() % 10;
    if (live.empty() || op < 4) {
      Live b{0, pick_size(rng), uint32_t(rng())};
      b.p = alloc_fn(b.n);
      ASSERT_NE(b.p, 0u);
      ASSERT_EQ(b.p % 8, 0u);
      fill(b);
      live.push_back(b);
    } else if (op < 6) {
      Live& b = live[rng() % live.size()];
      uint32_t n = pick_size(rng);
      uint32_t q = resize_fn(b.p, n);
      ASSERT_NE(q, 0u);
      ASSERT_EQ(q % 8, 0u);
      Live moved = b;
      moved.p = q;
      ASSERT_TRUE(intact(moved, std::min(b.n, n))) << "contents lost by resize at step " << step;
      b = {q, n, uint32_t(rng())};
      fill(b);
    } else {
      size_t k = rng() % live.size();
      ASSERT_TRUE(intact(live[k], live[k].n)) << "block overwritten, step " << step;
      free_fn(live[k].p);
      live[k] = live.back();
      live.pop_back();
    }
    if (step % 2000 == 0) {
      ASSERT_TRUE(check()) << "step " << step;
    }
  }
  for (const Live& b : live) {
    ASSERT_TRUE(intact(b, b.n));
    free_fn(b.p);
  }
  ASSERT_TRUE(check());
}

// A private heap inside a block of the system heap, so that results do not depend on
// what other tests left behind.
struct PrivateHeap : ::testing::Test {
  static constexpr uint32_t kSize = 64 << 20;
  uint32_t region = 0;
  Heap h;
  void SetUp() override {
    heap_init();
    region = heap_malloc(kSize);
    ASSERT_NE(region, 0u);
    h.init(region, region + uint64_t(kSize));
  }
  void TearDown() override { heap_free(region); }
};

TEST_F(PrivateHeap, RandomWorkload) {
  random_workload(
      1, [this](uint32_t n) { return h.malloc(n); },
      [this](uint32_t p, uint32_t n) {
        if (h.resize_in_place(p, n)) return p;
        uint32_t q = h.malloc(n);
        std::memcpy(at(q), at(p), std::min(n, Heap::size_of(p)));
        h.free(p);
        return q;
      },
      [this](uint32_t p) { h.free(p); }, [this] { return h.check(); });
  EXPECT_EQ(h.get_stats().used_blocks, 0u);
  EXPECT_EQ(h.get_stats().top, region) << "freed chunks at the top must merge into it";
}

TEST(HeapTest, RandomWorkloadThroughTheAllocator) {
  alloc_init();
  random_workload(
      2, [](uint32_t n) { return alloc(n); }, [](uint32_t p, uint32_t n) { return resize(p, n); },
      [](uint32_t p) { dealloc(p); }, [] { return heap_check(); });
}

TEST_F(PrivateHeap, NeighboursMergeAndBlocksGrowIntoFreeSpace) {
  uint32_t a = h.malloc(100), b = h.malloc(100), c = h.malloc(100), d = h.malloc(8);
  EXPECT_EQ(a, region + 8);
  EXPECT_EQ(b, a + 112);
  h.free(a);
  h.free(c);
  h.free(b);                          // merges with both neighbours
  uint32_t big = h.malloc(300);       // fits in the merged space
  EXPECT_EQ(big, a);
  h.free(big);
  uint32_t e = h.malloc(50);
  EXPECT_EQ(e, a);
  EXPECT_TRUE(h.resize_in_place(e, 320));    // the free space after it is enough
  EXPECT_GE(Heap::size_of(e), 320u);
  EXPECT_FALSE(h.resize_in_place(e, 400));   // d is in the way
  EXPECT_TRUE(h.resize_in_place(e, 16));     // shrinking gives the rest back
  EXPECT_EQ(h.malloc(200), e + 24);          // ... where the next request finds it
  EXPECT_TRUE(h.check());
  h.free(d);                                 // the last block merges into the top
  EXPECT_TRUE(h.check());
}

TEST_F(PrivateHeap, TheLimitBoundsTheTop) {
  uint32_t p = h.malloc(1000);
  h.set_limit(region + 4096);
  EXPECT_EQ(h.malloc(8192), 0u);
  EXPECT_FALSE(h.resize_in_place(p, 8192));
  EXPECT_TRUE(h.resize_in_place(p, 4000));   // the block at the top grows up to the limit
  EXPECT_EQ(h.malloc(200), 0u);
  h.free(p);
  EXPECT_NE(h.malloc(4000), 0u);             // freed space is reused under the limit
  h.set_limit(0);
  EXPECT_EQ(h.malloc(0xFFFFFFFFu), 0u);
  EXPECT_TRUE(h.check());
}

}  // namespace
