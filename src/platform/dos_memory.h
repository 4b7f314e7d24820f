// Conventional memory of the emulated PC: blocks of 16-byte paragraphs between the system
// area and the video memory at #A0000, handed out first fit and merged again when freed.
#pragma once
#include <cstdint>

namespace dosmem {

constexpr uint32_t kFirstSegment = 0x0100;   // below: vectors, BIOS data area, system area
constexpr uint32_t kEndSegment = 0xA000;

// The segment of a new block of `paragraphs` (at least 1), or 0 when no gap is that large.
uint32_t allocate(uint32_t paragraphs);
// Releases the block starting at `segment`; false when no block starts there.
bool release(uint32_t segment);
// Paragraphs of the largest free gap.
uint32_t largest_free();

}  // namespace dosmem
