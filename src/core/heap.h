// The system heap: a boundary-tag allocator over the linear memory from 1 MiB up to the end
// of the reservation. Every block is 8-byte aligned. Free neighbours are merged at once, a
// block grows in place when the block after it is free, and big free areas give their
// pages back to the host so that committed memory follows the live data.
//
// Chunk layout (offsets in linear memory, all sizes multiples of 8, at least 16):
//   chunk + 0   size of this chunk | 1 when in use
//   chunk + 4   size of the previous chunk (0 for the first)
//   chunk + 8   payload (the address handed out); a free chunk keeps its list links here
// Memory above `top` has never been handed out (or has been given back).
#pragma once
#include <cstdint>

#include "core/linear_memory.h"

// Accounting, used by tests and the debug mode.
struct HeapStats {
  uint64_t used_bytes;        // payload bytes of blocks in use
  uint64_t used_blocks;
  uint64_t top;               // first offset above every chunk
  uint64_t limit;             // end of the heap
};

// One heap over [start, end) of the linear memory. The process has one, `system_heap`;
// tests build private ones inside a block of it.
class Heap {
 public:
  void init(uint64_t start, uint64_t end);
  // Drops every block and gives the pages back: the heap is as init left it.
  void clear();
  uint32_t malloc(uint32_t n);                 // 0 when no room is left
  void free(uint32_t p);
  // Usable bytes of a block (>= the request).
  static uint32_t size_of(uint32_t p) { return (*at<uint32_t>(p - 8) & ~7u) - 8; }
  // Grows or shrinks a block without moving it; false (block unchanged) when it cannot grow.
  bool resize_in_place(uint32_t p, uint32_t n);
  HeapStats get_stats() const;
  // Lowers (or restores, with 0) the end of the heap; only takes effect above the top.
  void set_limit(uint64_t end);
  // Walks every chunk and checks the boundary tags and free lists; false (with a note on
  // stderr) when something is inconsistent.
  bool check() const;
  bool ready() const { return heap_start != 0; }

  static constexpr int kSmallBins = 256;              // exact bins below 2048 bytes
  static constexpr int kBins = kSmallBins + 21 * 4;   // then four bins per power of two

 private:
  void bin_insert(uint64_t c, uint32_t size);
  void bin_remove(uint64_t c);
  int next_bin(int b) const;
  void set_next_prev(uint64_t c, uint32_t size);
  void release_chunk(uint64_t c, uint32_t size);

  uint64_t heap_start = 0;
  uint64_t top = 0;          // first offset above every chunk
  uint64_t touched = 0;      // pages below this may be committed (above top)
  uint64_t limit = 0;
  uint64_t max_end = 0;
  uint32_t bin_head[kBins] = {};
  uint64_t bin_map[(kBins + 63) / 64] = {};
  HeapStats stats{};
};

extern Heap system_heap;

void heap_init();                              // idempotent; reserves linear memory first
inline void heap_clear() { system_heap.clear(); }
inline uint32_t heap_malloc(uint32_t n) { return system_heap.malloc(n); }
inline void heap_free(uint32_t p) { system_heap.free(p); }
inline uint32_t heap_size(uint32_t p) { return Heap::size_of(p); }
inline bool heap_resize_in_place(uint32_t p, uint32_t n) { return system_heap.resize_in_place(p, n); }
inline HeapStats heap_stats() { return system_heap.get_stats(); }
inline void heap_set_limit(uint64_t end) { system_heap.set_limit(end); }
inline bool heap_check() { return system_heap.check(); }
