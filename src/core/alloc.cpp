/*
 * Hands out blocks of linear memory and keeps freed ones on linked lists for reuse, one list per
 * size class plus one for doubles. The inline paths in the header fall through to the slow
 * functions here, which try the lists, then the heap, and trim or empty the lists when too much is
 * cached or the heap refuses. The list heads and cache_count are shared by both sets of paths, so
 * a push or pop must change them together. alloc_init has to run before the first allocation.
 */
#include "core/alloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fatal_entry.h"
#include "core/heap.h"
#include "core/object.h"

bool return_to_heap_mode = false;
uint32_t callback_vars[10];

namespace alloc_state {

constexpr uint32_t class_size[kNumClasses] = {8,   16,  24,  32,  48,  64,  96,
                                              128, 192, 256, 384, 512, 768, 1024};

constexpr uint8_t class_map[129] = {
#define R8(x) x, x, x, x, x, x, x, x
    0, 0, 1, 2, 3, 4, 4, 5, 5,                        // 0..8: 8, 8, 16, 24, 32, 48, 48, 64, 64
    6, 6, 6, 6, 7, 7, 7, 7,                           // 9..16: 96, 128
    8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9,   // 17..32: 192, 256
    R8(10), R8(10), R8(11), R8(11),                   // 33..64: 384, 512
    R8(12), R8(12), R8(12), R8(12), R8(13), R8(13), R8(13), R8(13),   // 65..128: 768, 1024
#undef R8
};

static_assert([] {
  for (int k = 0, c = 0; k <= 128; ++k) {
    while (class_size[c] < uint32_t(8 * k)) ++c;
    if (class_map[k] != c) return false;
  }
  return true;
}(), "class map entry k must name the smallest class of at least 8 * k bytes");

uint32_t class_head[kNumClasses];
uint32_t dbl_cache = 0;
int32_t cache_count = 0;
bool out_of_memory = false;

#ifdef TX_ALLOC_DEBUG
// A block going on a cache is filled after its link word; the fill is checked when the block
// leaves the cache, and then replaced by a fresh pattern so that a block handed out again is
// not mistaken for a freed one.
void debug_cached(uint32_t p, uint32_t n) {
  for (uint32_t k = 4; k + 4 <= n; k += 4) store32(p + k, kPoison);
}
void debug_taken(uint32_t p, uint32_t n) {
  for (uint32_t k = 4; k + 4 <= n; k += 4)
    if (load32(p + k) != kPoison) alloc_debug_fault("block %#x was written after it was freed (offset %u)", p, k);
  for (uint32_t k = 0; k + 4 <= n; k += 4) store32(p + k, 0xA5A5A5A5u);
}
// A block counts as already freed when each word after the link still holds the fill. Blocks under
// 8 bytes have no such word, hence the starting value of all.
void debug_freeing(uint32_t p, uint32_t n) {
  bool all = n >= 8;
  for (uint32_t k = 4; all && k + 4 <= n; k += 4) all = load32(p + k) == kPoison;
  if (all) alloc_debug_fault("block %#x freed twice", p);
}
#endif

namespace {

inline uint32_t& link(uint32_t p) { return *at<uint32_t>(p); }


// Trim: one block from the double cache and from each class list back to the heap.
void trim_caches() {
  if (dbl_cache) {
    uint32_t p = dbl_cache;
    dbl_cache = link(p);
    cache_count -= 1;
    heap_free(p);
  }
  for (int c = 0; c < kNumClasses; ++c) {
    if (uint32_t p = class_head[c]) {
      class_head[c] = link(p);
      cache_count -= 2;
      heap_free(p);
    }
  }
}

uint32_t heap_request(uint32_t n) {
  if (cache_count > kCacheLimit) trim_caches();
  uint32_t p = heap_malloc(n);
  if (!p) {
    // The cached blocks may be just what the heap lacks, so they are all given back before the
    // second try.
    flush_caches();
    p = heap_malloc(n);
    if (!p) {
      out_of_memory = true;
      run_fatal("Your program has run out of memory.\nOne moment please...");
    }
  }
  return p;
}

}  // namespace

uint32_t alloc_slow(uint32_t n) {
  if (n <= kMaxCached) {
    int c = class_map[(n + 7) >> 3];
    // alloc_double_slow comes here without looking at the class list, so the list can still hold a
    // block.
    if (uint32_t p = class_head[c]) {
      class_head[c] = link(p);
      cache_count -= 2;
      debug_taken(p, heap_size(p));
      return p;
    }
    // Rounding up lets the block serve its whole class when it is recycled: 20 bytes give
    // class_map[3] = 2, so 24 are requested.
    n = class_size[c];
  }
  uint32_t p = heap_request(n);
#ifdef TX_ALLOC_DEBUG
  for (uint32_t k = 0; k + 4 <= n; k += 4) store32(p + k, 0xA5A5A5A5u);
#endif
  return p;
}

uint32_t alloc_double_slow() {
  if (uint32_t p = dbl_cache) {
    dbl_cache = link(p);
    cache_count -= 1;
    debug_taken(p, 12);
    return p;
  }
  return alloc_slow(12);
}

void free_double_slow(uint32_t p) {
  debug_freeing(p, 12);
  if (return_to_heap_mode && cache_count > kCacheLimit) {
    heap_free(p);
    return;
  }
  debug_cached(p, 12);
  link(p) = dbl_cache;
  dbl_cache = p;
  cache_count += 1;
}

}  // namespace alloc_state

using namespace alloc_state;

namespace {

void make_callback_vars() {
  for (uint32_t& v : callback_vars) {
    v = alloc(12);
    std::memset(at(v), 0, 12);
    *at<object>(v) = NOVALUE;
    *at<uint8_t>(v + 8) = 3;    // temporary
  }
}

}  // namespace

void alloc_init() {
  static bool done = false;
  if (done) return;
  done = true;
  heap_init();
  make_callback_vars();
}

void alloc_reset() {
  // Makes sure the heap exists before it is cleared. Clearing drops the blocks behind the list
  // heads and callback_vars, so the heads are zeroed and the variables allocated again.
  alloc_init();
  for (uint32_t& h : class_head) h = 0;
  dbl_cache = 0;
  cache_count = 0;
  out_of_memory = false;
  heap_clear();
  make_callback_vars();
}

void flush_caches() {
  for (uint32_t p = dbl_cache; p;) {
    // The link lives inside the block, so it is read before the block is freed.
    uint32_t next = link(p);
    heap_free(p);
    p = next;
  }
  dbl_cache = 0;
  for (int c = 0; c < kNumClasses; ++c) {
    for (uint32_t p = class_head[c]; p;) {
      uint32_t next = link(p);
      heap_free(p);
      p = next;
    }
    class_head[c] = 0;
  }
  cache_count = 0;
}

// The heap counts cached blocks as used, so they are subtracted. The ten callback variables stay
// in the total.
uint64_t live_blocks() {
  uint64_t cached = 0;
  for (uint32_t p = dbl_cache; p; p = link(p)) ++cached;
  for (uint32_t h : class_head)
    for (uint32_t p = h; p; p = link(p)) ++cached;
  return heap_stats().used_blocks - cached;
}

void alloc_state::dealloc_slow(uint32_t p) {
  if (!p) return;
  uint32_t size = heap_size(p);
  debug_freeing(p, size);
  if (size > kMaxCached || (return_to_heap_mode && cache_count > kCacheLimit)) {
    heap_free(p);
    return;
  }
  int c = class_map[size >> 3];
  // class_map rounds up, but a block on a list must be at least as big as its class. A 40-byte
  // block maps to 48, so it steps down to the 32-byte list.
  if (size < class_size[c]) --c;
  debug_cached(p, size);
  link(p) = class_head[c];
  class_head[c] = p;
  cache_count += 2;
}

uint32_t block_size(uint32_t p) { return heap_size(p); }

uint32_t resize(uint32_t p, uint32_t n) {
  if (!p) return alloc(n);
  if (heap_resize_in_place(p, n)) return p;
  uint32_t q = alloc(n);
  uint32_t old = heap_size(p);
  // Growing 24 bytes to 100 copies 24; shrinking copies n.
  const uint32_t keep = old < n ? old : n;   // old comes from a boundary tag
  std::memcpy(at(q), lm::run_at(lm::base, p, keep), keep);
  dealloc(p);
  return q;
}

void alloc_debug_fault(const char* fmt, ...) {
  // Flushed first so that the program's own output appears before the message.
  std::fflush(stdout);
  std::fputs("allocator: ", stderr);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  std::abort();
}
