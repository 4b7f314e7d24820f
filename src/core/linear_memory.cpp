#include "core/linear_memory.h"

#include <sys/mman.h>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace lm {

uint8_t* base = nullptr;
uint64_t size = 0;
uint8_t* reserved_lo = nullptr;
uint8_t* reserved_hi = nullptr;
uint8_t* trap = nullptr;
uint8_t* shadow_area = nullptr;

// A guard area beyond 4 GiB keeps an unaligned access at the last offsets inside the mapping.
constexpr uint64_t kGuard = 1 << 16;

// Inaccessible address space around the mapping. Every address formed from words a program
// can write (block bases and lengths, indexes, record fields, code words) is offset 0 plus
// a 32-bit offset that wraps, plus a displacement of a few bytes, and a run of elements
// walks up or down from such an address to the first inaccessible page. So 4 GiB plus a
// small guard on each side confines every access: a stray one faults on a page we own
// instead of reaching the host's memory. The span does not depend on the mapping's size:
// offsets up to 4 GiB can be written whatever its size.
constexpr uint64_t kFence = 1 << 20;                          // each side, beyond the above
constexpr uint64_t kFenceAbove = (1ull << 32) + kGuard + kFence;   // measured from offset 0
// Where the address space allows it, a far larger span: even an address formed in 64-bit
// arithmetic from such words (base + 4 * a signed 32-bit index) stays inside it.
constexpr uint64_t kWideBelow = 9ull << 30;
constexpr uint64_t kWideAbove = 21ull << 30;
// The shadow area lies in the wide span above everything such an address reaches.
constexpr uint64_t kShadowAt = 13ull << 30;
static_assert(kShadowAt + kFenceAbove <= kWideAbove);

namespace {

// Reserves below + above without access and opens `want` (+ guard) at offset `below`.
uint8_t* reserve_confined(uint64_t want, uint64_t below, uint64_t above) {
  uint64_t total = below + above;
  void* p = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  uint8_t* lo = static_cast<uint8_t*>(p);
  if (mprotect(lo + below, want + kGuard, PROT_READ | PROT_WRITE) != 0) {
    munmap(p, total);
    return nullptr;
  }
  reserved_lo = lo;
  reserved_hi = lo + total;
  trap = lo + below + want + kGuard;
  return lo + below;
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
  // The wide span first, then (a limited address space) the 4 GiB span with its fences.
  for (auto [below, above] : {std::pair{kWideBelow, kWideAbove}, std::pair{kFence, kFenceAbove}}) {
    for (uint64_t want = first; want >= (64ull << 20); want >>= 1) {
      if (uint8_t* b = reserve_confined(want, below, above)) {
        base = b;
        size = want;
        if (above == kWideAbove) shadow_area = b + kShadowAt;
        return;
      }
    }
  }
  // Not even 4 GiB of address space: the mapping alone, unconfined, with one inaccessible
  // page at its end for deliberate faults.
  for (uint64_t want = first; want >= (64ull << 20); want >>= 1) {
    void* p = mmap(nullptr, want + kGuard + 4096, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      base = static_cast<uint8_t*>(p);
      size = want;
      reserved_lo = base;
      reserved_hi = base + want + kGuard + 4096;
      trap = base + want + kGuard;
      mprotect(trap, 4096, PROT_NONE);
      return;
    }
  }
  std::fputs("Your program has run out of memory.\nOne moment please...\n", stderr);
  std::exit(1);
}

void run_fault() {
  *static_cast<volatile uint8_t*>(trap);
  std::abort();
}

}  // namespace lm
