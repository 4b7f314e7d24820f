#include "core/linear_memory.h"

#include <sys/mman.h>
#include <cstdio>
#include <cstdlib>

namespace lm {

uint8_t* base = nullptr;
uint64_t size = 0;
uint8_t* reserved_lo = nullptr;
uint8_t* reserved_hi = nullptr;

// A guard area beyond 4 GiB keeps an unaligned access at the last offsets inside the mapping.
constexpr uint64_t kGuard = 1 << 16;

// Inaccessible address space around the mapping. An element address is formed as
// base + 32-bit offset + 4 * 32-bit index (signed or not) plus a small displacement, so
// whatever words a program writes into a block header, the address lies within 8 GiB below
// offset 0 or 20 GiB above it: inside our own reservation (with a margin on each side),
// where a stray access faults on a page we own instead of reaching the host's memory. The
// span does not depend on the mapping's size: offsets up to 4 GiB can be written whatever
// its size.
constexpr uint64_t kBelow = 9ull << 30;
constexpr uint64_t kAbove = 21ull << 30;   // measured from offset 0

namespace {

// Reserves kBelow + kAbove without access and opens `want` (+ guard) at offset 0.
uint8_t* reserve_confined(uint64_t want) {
  uint64_t total = kBelow + kAbove;
  void* p = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  uint8_t* lo = static_cast<uint8_t*>(p);
  if (mprotect(lo + kBelow, want + kGuard, PROT_READ | PROT_WRITE) != 0) {
    munmap(p, total);
    return nullptr;
  }
  reserved_lo = lo;
  reserved_hi = lo + total;
  return lo + kBelow;
}

}  // namespace

void init() {
  if (base) return;
  // Anonymous, unreserved mapping: the host commits a page only when it is first touched,
  // so a program that uses 10 MB costs about 10 MB.
  // TX_LINEAR_MB caps the reservation (memory checkers slow down on a 4 GiB mapping).
  uint64_t first = 1ull << 32;
  if (const char* cap = std::getenv("TX_LINEAR_MB")) {
    uint64_t mb = std::strtoull(cap, nullptr, 10);
    if (mb >= 64 && mb < 4096) first = mb << 20;
  }
  for (uint64_t want = first; want >= (64ull << 20); want >>= 1) {
    if (uint8_t* b = reserve_confined(want)) {
      base = b;
      size = want;
      return;
    }
  }
  // No room for the guard areas (a limited address space): the mapping alone.
  for (uint64_t want = first; want >= (64ull << 20); want >>= 1) {
    void* p = mmap(nullptr, want + kGuard, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      base = static_cast<uint8_t*>(p);
      size = want;
      reserved_lo = base;
      reserved_hi = base + want + kGuard;
      return;
    }
  }
  std::fputs("Your program has run out of memory.\nOne moment please...\n", stderr);
  std::exit(1);
}

}  // namespace lm
