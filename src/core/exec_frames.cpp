// Frame maps, saved frames and restore_privates.
#include "core/exec_frames.h"

#include <vector>

#include "core/alloc.h"
#include "core/executor.h"

namespace {
std::vector<object*> all_slots;
std::vector<FrameMap> maps;           // indexed by symbol index
}  // namespace

uintptr_t frame_map_delta = 0;
uint32_t frame_pool[kPooledSizes] = {};   // free frames linked through word 0

void build_frame_maps() {
  all_slots.clear();
  maps.assign(size_t(sym_count) + 1, FrameMap{nullptr, 0, 0, {}});
  std::vector<std::pair<uint32_t, int32_t>> ranges(size_t(sym_count) + 1, {0, 0});
  for (int32_t i = 1; i <= sym_count; ++i) {
    SymRec* r = sym_at(i);
    if (!is_routine(r)) continue;
    uint32_t first = uint32_t(all_slots.size());
    int32_t temps = 0;
    for (uint32_t t = r->temps; t; t = at<SymRec>(t)->next) ++temps;
    // Parameters and privates follow the routine in the chain; literals made while the
    // body was read may sit between them, and the frame size bounds the walk.
    int32_t privates = r->stack_space - temps;
    int32_t found = 0;
    for (uint32_t s = r->next; s && found < privates; s = at<SymRec>(s)->next) {
      SymRec* p = at<SymRec>(s);
      if (is_routine(p)) break;
      if (p->mode == M_NORMAL && (p->scope == SC_LOOP_VAR || p->scope == SC_PRIVATE)) {
        all_slots.push_back(at<object>(s));
        ++found;
      }
    }
    for (uint32_t t = r->temps; t; t = at<SymRec>(t)->next) all_slots.push_back(at<object>(t));
    ranges[size_t(i)] = {first, int32_t(all_slots.size() - first)};
  }
  for (int32_t i = 1; i <= sym_count; ++i) {
    const SymRec* r = sym_at(i);
    FrameMap& m = maps[size_t(i)];
    m.slots = all_slots.data() + ranges[size_t(i)].first;
    m.count = ranges[size_t(i)].second;
    if (is_routine(r)) m.call_bytes = 4 * uint32_t(2 + r->num_args + (r->token != TOK_PROC ? 1 : 0));
  }
  // Record 0 sits at sym_block, map 0 at maps.data().
  frame_map_delta = reinterpret_cast<uintptr_t>(maps.data()) - reinterpret_cast<uintptr_t>(sym_at(0));
}

uint32_t alloc_frame_slow(int32_t values) { return alloc(4 * uint32_t(values + 2)); }
void free_frame_slow(uint32_t frame) { dealloc(frame); }

namespace {
// A saved frame for r tagged with r's active_task, linked at the head of r's saved-frame
// list; returns the address of its first value slot (offset).
uint32_t save_frame(SymRec* r) {
  uint32_t f = alloc_frame(frame_map(r).count);
  uint32_t* fw = at<uint32_t>(f);
  fw[0] = uint32_t(r->active_task);
  fw[1] = r->saved_frames;
  r->saved_frames = f;
  return f + 8;
}
}  // namespace

void restore_privates(SymRec* r) {
  if (r->active_task == exec_state.task) return;
  const FrameMap& fm = frame_map(r);
  if (r->active_task != -1) {
    object* fv = at<object>(save_frame(r));
    for (int32_t k = 0; k < fm.count; ++k) fv[k] = *fm.slots[k];
  }
  uint32_t* link = &r->saved_frames;
  while (*link && int32_t(*at<uint32_t>(*link)) != exec_state.task) link = at<uint32_t>(*link + 4);
  uint32_t f = *link;
  if (f) {
    *link = *at<uint32_t>(f + 4);
    const object* fv = at<object>(f + 8);
    for (int32_t k = 0; k < fm.count; ++k) *fm.slots[k] = fv[k];
    free_frame(f, fm.count);
  } else {
    // No activation of this task: its slots start empty.
    for (int32_t k = 0; k < fm.count; ++k) *fm.slots[k] = NOVALUE;
  }
  r->active_task = exec_state.task;
}
