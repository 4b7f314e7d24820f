// The linear memory: one reservation in which every 32-bit machine address of a
// running program is an offset. Offset 0 is null; the first 1 MiB is the emulated
// conventional memory (BIOS data area, video memory), kept by the platform layer.
#pragma once
#include <cstdint>
#include <cstring>

// Small helpers on the dispatch loop's paths: always inlined, even into the very large
// executor function where the compiler's own budget would give up.
#define TX_HOT __attribute__((always_inline))

namespace lm {

extern uint8_t* base;          // host address of offset 0
extern uint64_t size;          // bytes reserved (4 GiB unless the address space is limited)
// The whole reservation: the mapping and the inaccessible guard areas around it.
extern uint8_t* reserved_lo;
extern uint8_t* reserved_hi;
extern uint8_t* trap;          // an inaccessible byte inside the reservation
// Inaccessible room for a private mirror of the linear memory (the code shadow): 4 GiB plus
// a guard inside the reservation, so an offset of up to 4 GiB added to it stays there too.
// Null when the address space is too limited for it.
extern uint8_t* shadow_area;

constexpr uint32_t kConventionalEnd = 0x100000;   // first byte above conventional memory

// Reserves the linear memory. Pages are committed by the host as they are touched.
void init();

// True when [off, off + n) lies inside the reservation.
inline bool in_range(uint32_t off, uint64_t n) { return uint64_t(off) + n <= size; }

// True when a host address lies in the reservation or its guard areas.
inline bool in_reservation(const void* p) {
  auto a = static_cast<const uint8_t*>(p);
  return a >= reserved_lo && a < reserved_hi;
}

// Ends the run by an access to `trap`: the same fault, and so the same report, as a stray
// access to the guard.
[[noreturn]] void run_fault();

// Host address of a run of n bytes at offset off that a block copy or compare may touch in
// any order (the far end first): a run that leaves the mapping faults on the guard instead.
inline uint8_t* run_at(uint8_t* B, uint32_t off, uint64_t n) {
  if (uint64_t(off) + n > size) run_fault();
  return B + off;
}

}  // namespace lm

// Host pointer of a linear-memory offset. Offsets are 32-bit: an offset computed from words
// in linear memory wraps before it is added, so the address stays in the reservation.
template <class T = uint8_t>
inline T* at(uint32_t off) { return reinterpret_cast<T*>(lm::base + off); }

// Linear-memory offset of a host pointer that lies in the linear memory.
inline uint32_t off_of(const void* p) {
  return uint32_t(static_cast<const uint8_t*>(p) - lm::base);
}

// Unaligned little-endian word access at an offset.
inline uint32_t load32(uint32_t off) { uint32_t v; std::memcpy(&v, lm::base + off, 4); return v; }
inline void store32(uint32_t off, uint32_t v) { std::memcpy(lm::base + off, &v, 4); }
