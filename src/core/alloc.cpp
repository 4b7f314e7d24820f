// Placeholder bump allocator (replaced by the size-class allocator and system heap).
#include "core/alloc.h"

#include <cstring>

#include "core/linear_memory.h"
#include "runtime/fatal.h"

bool return_to_heap_mode = false;
static uint64_t top = lm::kConventionalEnd;

void alloc_init() { lm::init(); }

uint32_t alloc(uint32_t n) {
  uint64_t p = top;
  uint64_t total = (uint64_t(n) + 8 + 7) & ~7ull;
  if (p + total > lm::size) run_fatal("Your program has run out of memory.\nOne moment please...");
  top += total;
  store32(uint32_t(p), n);
  return uint32_t(p + 8);
}
void dealloc(uint32_t) {}
uint32_t block_size(uint32_t p) { return load32(p - 8); }
uint32_t resize(uint32_t p, uint32_t n) {
  uint32_t q = alloc(n);
  uint32_t old = block_size(p);
  std::memcpy(at(q), at(p), old < n ? old : n);
  return q;
}
uint32_t alloc_double_block() { return alloc(12); }
void free_double_block(uint32_t) {}
