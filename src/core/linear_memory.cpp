#include "core/linear_memory.h"

#include <sys/mman.h>
#include <cstdio>
#include <cstdlib>

namespace lm {

uint8_t* base = nullptr;
uint64_t size = 0;

// A guard area beyond 4 GiB keeps an unaligned access at the last offsets inside the mapping.
constexpr uint64_t kGuard = 1 << 16;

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
    void* p = mmap(nullptr, want + kGuard, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      base = static_cast<uint8_t*>(p);
      size = want;
      return;
    }
  }
  std::fputs("Your program has run out of memory.\nOne moment please...\n", stderr);
  std::exit(1);
}

}  // namespace lm
