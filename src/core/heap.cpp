#include "core/heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/linear_memory.h"

namespace {

constexpr uint32_t kInUse = 1;
constexpr uint32_t kMinChunk = 16;
constexpr uint64_t kPage = 4096;
constexpr uint64_t kReleaseBlock = 256 * 1024;   // a freed block this big gives its pages back
constexpr uint64_t kTopSlack = 4 << 20;          // pages kept above top before giving back
constexpr int kSmallBins = Heap::kSmallBins;

inline uint32_t& size_word(uint64_t c) { return *at<uint32_t>(uint32_t(c)); }
inline uint32_t chunk_size(uint64_t c) { return size_word(c) & ~7u; }
inline bool in_use(uint64_t c) { return size_word(c) & kInUse; }
inline uint32_t& prev_size(uint64_t c) { return *at<uint32_t>(uint32_t(c + 4)); }
inline uint32_t& link_next(uint64_t c) { return *at<uint32_t>(uint32_t(c + 8)); }
inline uint32_t& link_prev(uint64_t c) { return *at<uint32_t>(uint32_t(c + 12)); }

inline int bin_index(uint64_t size) {
  if (size < 2048) return int(size >> 3);
  int lg = 63 - __builtin_clzll(size);
  return kSmallBins + (lg - 11) * 4 + int((size >> (lg - 2)) & 3);
}

}  // namespace

void Heap::bin_insert(uint64_t c, uint32_t size) {
  int b = bin_index(size);
  uint32_t h = bin_head[b];
  link_next(c) = h;
  link_prev(c) = 0;
  if (h) link_prev(h) = uint32_t(c);
  bin_head[b] = uint32_t(c);
  bin_map[b >> 6] |= 1ull << (b & 63);
}

void Heap::bin_remove(uint64_t c) {
  int b = bin_index(chunk_size(c));
  uint32_t n = link_next(c), p = link_prev(c);
  if (p) link_next(p) = n; else bin_head[b] = n;
  if (n) link_prev(n) = p;
  if (!bin_head[b]) bin_map[b >> 6] &= ~(1ull << (b & 63));
}

// First non-empty bin at or above b, or -1.
int Heap::next_bin(int b) const {
  for (int w = b >> 6; w < int(std::size(bin_map)); ++w) {
    uint64_t m = bin_map[w];
    if (w == b >> 6) m &= ~0ull << (b & 63);
    if (m) return w * 64 + __builtin_ctzll(m);
  }
  return -1;
}

namespace {
// Gives the host back the whole pages of [lo, hi). The bounds come from boundary tags a
// program can overwrite, so they are kept inside the mapping.
void release_pages(uint64_t lo, uint64_t hi) {
  hi = std::min(hi, lm::size);
  lo = (lo + kPage - 1) & ~(kPage - 1);
  hi &= ~(kPage - 1);
  if (hi > lo) madvise(lm::base + lo, hi - lo, MADV_DONTNEED);
}
}  // namespace

// The word at top + 4 always holds the size of the chunk below top, so a chunk made at top
// finds its previous size already in place.
inline void Heap::set_next_prev(uint64_t c, uint32_t size) {
  if (c + size <= top) prev_size(c + size) = size;
}

// Puts a chunk that is not in use (header not yet marked) back, merging it with free
// neighbours or with the space above top.
void Heap::release_chunk(uint64_t c, uint32_t size) {
  const uint64_t orig = c, orig_end = c + size;
  if (c > heap_start) {
    uint64_t pc = c - prev_size(c);
    if (!in_use(pc)) {
      bin_remove(pc);
      size += chunk_size(pc);
      c = pc;
    }
  }
  uint64_t nc = c + size;
  if (nc >= top) {
    top = c;
    if (touched > top + kTopSlack) {
      release_pages(top + kPage, touched);
      touched = top + kPage;
    }
    return;
  }
  if (!in_use(nc)) {
    bin_remove(nc);
    size += chunk_size(nc);
  }
  size_word(c) = size;
  set_next_prev(c, size);
  bin_insert(c, size);
  if (orig_end - orig >= kReleaseBlock)
    release_pages(std::max(orig, c + kMinChunk), std::min(orig_end, c + size));
}

namespace {
inline uint64_t chunk_need(uint64_t n) { return std::max<uint64_t>(kMinChunk, (n + 8 + 7) & ~7ull); }
}  // namespace

void Heap::init(uint64_t start, uint64_t end) {
  *this = Heap();
  heap_start = top = touched = start;
  max_end = limit = end;
  prev_size(top) = 0;
}

void Heap::clear() {
  release_pages(heap_start, touched);
  init(heap_start, max_end);
}

Heap system_heap;

// The heap never grows beyond the host's physical memory, so that a huge request ends
// with the out-of-memory error instead of the host killing the process.
void heap_init() {
  if (system_heap.ready()) return;
  lm::init();
  uint64_t end = std::min<uint64_t>(lm::size, 0xFFFFF000u);
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) end = std::min<uint64_t>(end, lm::kConventionalEnd + uint64_t(pages) * uint64_t(page));
  system_heap.init(lm::kConventionalEnd, end);
}

uint32_t Heap::malloc(uint32_t n) {
  const uint64_t need = chunk_need(n);
  if (need > 0xFFFFFFF8u) return 0;
  uint64_t c = 0;
  int b = bin_index(need);
  if (b < kSmallBins && bin_head[b]) {
    c = bin_head[b];
  } else {
    if (b >= kSmallBins) {
      // The bin of the request holds sizes on both sides of it: look for one that fits.
      for (uint32_t x = bin_head[b]; x; x = link_next(x))
        if (chunk_size(x) >= need) { c = x; break; }
      ++b;
    }
    if (!c) {
      int f = next_bin(b);
      if (f >= 0) c = bin_head[f];
    }
  }
  uint32_t size;
  if (c) {
    bin_remove(c);
    size = chunk_size(c);
    if (size - need >= kMinChunk) {
      uint64_t r = c + need;
      uint32_t rs = size - uint32_t(need);
      size_word(r) = rs;
      prev_size(r) = uint32_t(need);
      set_next_prev(r, rs);
      bin_insert(r, rs);
      size = uint32_t(need);
    }
  } else {
    if (top + need > limit) return 0;
    c = top;
    top += need;
    touched = std::max(touched, top);
    size = uint32_t(need);
  }
  size_word(c) = size | kInUse;
  set_next_prev(c, size);
  stats.used_bytes += size - 8;
  stats.used_blocks += 1;
  return uint32_t(c + 8);
}

void Heap::free(uint32_t p) {
  if (!p) return;
  uint64_t c = p - 8;
  if (!in_use(c)) {
    // A double free: the block is already back in the heap.
    std::fprintf(stderr, "heap: free of a block that is not in use (%#x)\n", p);
#ifdef TX_ALLOC_DEBUG
    std::abort();
#endif
    return;
  }
  uint32_t size = chunk_size(c);
  stats.used_bytes -= size - 8;
  stats.used_blocks -= 1;
  release_chunk(c, size);
}


bool Heap::resize_in_place(uint32_t p, uint32_t n) {
  const uint64_t c = p - 8;
  const uint64_t need = chunk_need(n);
  if (need > 0xFFFFFFF8u) return false;
  const uint32_t size = chunk_size(c);
  uint32_t new_size;
  if (need <= size) {
    if (size - need < kMinChunk) return true;
    new_size = uint32_t(need);
    uint64_t r = c + need;
    size_word(c) = new_size | kInUse;
    prev_size(r) = new_size;
    size_word(r) = (size - new_size) | kInUse;   // in use until merged by release_chunk
    release_chunk(r, size - new_size);
  } else {
    const uint64_t nc = c + size;
    if (nc >= top) {
      if (c + need > limit) return false;
      top = c + need;
      touched = std::max(touched, top);
      new_size = uint32_t(need);
    } else {
      if (in_use(nc)) return false;
      const uint64_t total = uint64_t(size) + chunk_size(nc);
      if (total < need) return false;
      bin_remove(nc);
      new_size = uint32_t(total);
      if (total - need >= kMinChunk) {
        // The block after the free one is in use (free neighbours are always merged).
        uint64_t r = c + need;
        uint32_t rs = uint32_t(total - need);
        size_word(r) = rs;
        prev_size(r) = uint32_t(need);
        set_next_prev(r, rs);
        bin_insert(r, rs);
        new_size = uint32_t(need);
      }
    }
    size_word(c) = new_size | kInUse;
    set_next_prev(c, new_size);
  }
  stats.used_bytes += int64_t(new_size) - int64_t(size);
  return true;
}

HeapStats Heap::get_stats() const {
  HeapStats s = stats;
  s.top = top;
  s.limit = limit;
  return s;
}

void Heap::set_limit(uint64_t end) {
  limit = end ? std::min(std::max(end, top), max_end) : max_end;
}

bool Heap::check() const {
  auto bad = [](const char* what, uint64_t c) {
    std::fprintf(stderr, "heap check: %s at %#llx\n", what, (unsigned long long)c);
    return false;
  };
  uint64_t free_chunks = 0, used = 0, blocks = 0;
  uint32_t prev = 0;
  bool prev_free = false;
  for (uint64_t c = heap_start; c < top;) {
    uint32_t s = chunk_size(c);
    if (s < kMinChunk || c + s > top) return bad("bad chunk size", c);
    if (prev_size(c) != prev) return bad("wrong previous size", c);
    if (!in_use(c)) {
      if (prev_free) return bad("two free chunks side by side", c);
      ++free_chunks;
    } else {
      used += s - 8;
      ++blocks;
    }
    prev_free = !in_use(c);
    prev = s;
    c += s;
  }
  if (prev_free) return bad("free chunk below top", top);
  uint64_t listed = 0;
  for (int b = 0; b < kBins; ++b) {
    bool mapped = bin_map[b >> 6] >> (b & 63) & 1;
    if (mapped != (bin_head[b] != 0)) return bad("bin map out of step", uint64_t(b));
    uint32_t back = 0;
    for (uint32_t x = bin_head[b]; x; x = link_next(x)) {
      if (in_use(x) || bin_index(chunk_size(x)) != b) return bad("wrong chunk in bin", x);
      if (link_prev(x) != back) return bad("broken bin links", x);
      back = x;
      if (++listed > free_chunks) return bad("bin lists loop", x);
    }
  }
  if (listed != free_chunks) return bad("free chunk missing from bins", 0);
  if (used != stats.used_bytes || blocks != stats.used_blocks) return bad("usage count", 0);
  return true;
}
