/*
 * Finds room by walking the gaps between blocks in address order. Free space is not recorded, so
 * erasing a block joins the gaps on both sides of it.
 */
#include "platform/dos_memory.h"

#include <map>

namespace dosmem {

namespace {

std::map<uint32_t, uint32_t> blocks;   // segment -> paragraphs, in address order

}  // namespace

uint32_t allocate(uint32_t paragraphs) {
  if (paragraphs == 0) paragraphs = 1;
  uint32_t at = kFirstSegment;
  for (const auto& [seg, size] : blocks) {
    if (seg - at >= paragraphs) break;
    at = seg + size;
  }
  // Here `at` starts either a gap that fits or the space after the last block.
  if (at > kEndSegment || kEndSegment - at < paragraphs) return 0;
  blocks.emplace(at, paragraphs);
  return at;
}

bool release(uint32_t segment) { return blocks.erase(segment) > 0; }

uint32_t largest_free() {
  uint32_t at = kFirstSegment, best = 0;
  for (const auto& [seg, size] : blocks) {
    if (seg - at > best) best = seg - at;
    at = seg + size;
  }
  if (kEndSegment - at > best) best = kEndSegment - at;
  return best;
}

}  // namespace dosmem
