// Storage allocator: size classes over the system heap, the double cache, all in linear memory.
// Every block is 8-byte aligned; addresses are linear-memory offsets (0 = none).
//
// Blocks of up to 1024 bytes are recycled through 14 class lists (8, 16, 24, 32, 48, 64, 96,
// 128, 192, 256, 384, 512, 768, 1024 bytes) and 12-byte double blocks through the double
// cache; a free block's first word links to the next. The cache count grows by 2 for every
// block on a class list and by 1 for every cached double; above 2000 the caches are trimmed
// before the heap is asked, and emptied entirely before memory is declared exhausted.
// The hot paths (a class list or the double cache has a block) are inline.
#pragma once
#include <cstdint>

#include "core/linear_memory.h"

void alloc_init();                          // set up linear memory and the heap (idempotent)
// Drops every block at once: the heap and the caches start empty again (and the call-back
// variables are made anew). For callers that compile many programs in one process.
void alloc_reset();
inline uint32_t alloc(uint32_t n);          // at least n bytes; out of memory is fatal
inline void dealloc(uint32_t p);
uint32_t resize(uint32_t p, uint32_t n);    // at least n bytes with the old contents
uint32_t block_size(uint32_t p);            // usable size of a heap block

inline uint32_t alloc_double_block();       // a 12-byte block, from the double cache first
inline void free_double_block(uint32_t p);

extern bool return_to_heap_mode;            // set once a machine routine takes or returns objects

constexpr int kNumClasses = 14;
constexpr uint32_t kMaxCached = 1024;       // larger blocks go straight back to the heap
constexpr int32_t kCacheLimit = 2000;

// Ten 12-byte pseudo-variables (value NOVALUE, mode byte at offset 8 = temporary) that carry
// the nine arguments and the result of a machine-code call-back; made by alloc_init.
extern uint32_t callback_vars[10];

// Allocator state, visible for the inline paths and for tests.
namespace alloc_state {
extern const uint32_t class_size[kNumClasses];
extern const uint8_t class_map[129];        // entry k: smallest class of at least 8 * k bytes
extern uint32_t class_head[kNumClasses];
extern uint32_t dbl_cache;
extern int32_t cache_count;
extern bool out_of_memory;
uint32_t alloc_slow(uint32_t n);            // class list empty, or n > 1024
uint32_t alloc_double_slow();
void dealloc_slow(uint32_t p);
void free_double_slow(uint32_t p);
}  // namespace alloc_state

// Class index for a request of n <= 1024 bytes.
inline int size_class(uint32_t n) { return alloc_state::class_map[(n + 7) >> 3]; }

// Empties every class list and the double cache into the heap.
void flush_caches();

// Blocks handed out and not yet given back (heap blocks minus cached ones). Tests compare
// it before and after an operation to find leaks and double frees.
uint64_t live_blocks();

// The hot paths take the linear-memory base as an argument so that a caller that keeps it
// in a register (the executor) pays no reload; the plain forms pass lm::base. The debug
// build runs these same paths with its checks hooked in (see alloc_state::debug_*).
namespace alloc_state {
#ifdef TX_ALLOC_DEBUG
void debug_taken(uint32_t p, uint32_t n);      // leaves a cache: still poisoned? then refilled
void debug_freeing(uint32_t p, uint32_t n);    // is being freed: not freed already?
void debug_cached(uint32_t p, uint32_t n);     // goes on a cache: poisoned
#else
inline void debug_taken(uint32_t, uint32_t) {}
inline void debug_freeing(uint32_t, uint32_t) {}
inline void debug_cached(uint32_t, uint32_t) {}
#endif
inline uint32_t& cache_link(uint8_t* B, uint32_t p) { return *reinterpret_cast<uint32_t*>(B + p); }
}  // namespace alloc_state

TX_HOT inline uint32_t alloc(uint8_t* B, uint32_t n) {
  using namespace alloc_state;
  if (n <= kMaxCached) {
    int c = class_map[(n + 7) >> 3];
    uint32_t p = class_head[c];
    if (p) {
      class_head[c] = cache_link(B, p);
      cache_count -= 2;
      debug_taken(p, (*reinterpret_cast<uint32_t*>(B + p - 8) & ~7u) - 8);
      return p;
    }
  }
  return alloc_slow(n);
}
// A block of up to 1024 bytes goes on the list of the largest class it holds.
TX_HOT inline void dealloc(uint8_t* B, uint32_t p) {
  using namespace alloc_state;
  if (!p || return_to_heap_mode) return dealloc_slow(p);
  const uint32_t size = (*reinterpret_cast<uint32_t*>(B + p - 8) & ~7u) - 8;   // the heap's size word
  if (size > kMaxCached) return dealloc_slow(p);
  debug_freeing(p, size);
  int c = class_map[size >> 3];
  if (size < class_size[c]) --c;
  debug_cached(p, size);
  cache_link(B, p) = class_head[c];
  class_head[c] = p;
  cache_count += 2;
}
TX_HOT inline uint32_t alloc_double_block(uint8_t* B) {
  using namespace alloc_state;
  uint32_t p = dbl_cache;
  if (p) {
    dbl_cache = cache_link(B, p);
    cache_count -= 1;
    debug_taken(p, 12);
    return p;
  }
  return alloc_double_slow();
}
TX_HOT inline void free_double_block(uint8_t* B, uint32_t p) {
  using namespace alloc_state;
  if (return_to_heap_mode && cache_count > kCacheLimit) return free_double_slow(p);
  debug_freeing(p, 12);
  debug_cached(p, 12);
  cache_link(B, p) = dbl_cache;
  dbl_cache = p;
  cache_count += 1;
}

inline uint32_t alloc(uint32_t n) { return alloc(lm::base, n); }
inline void dealloc(uint32_t p) { dealloc(lm::base, p); }
inline uint32_t alloc_double_block() { return alloc_double_block(lm::base); }
inline void free_double_block(uint32_t p) { free_double_block(lm::base, p); }

// Debug mode: freed blocks are filled with this word (after the link word), checked again
// when the block is handed out; faults are reported on stderr and end the process.
constexpr uint32_t kPoison = 0xDEADBEEF;
[[noreturn]] void alloc_debug_fault(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
