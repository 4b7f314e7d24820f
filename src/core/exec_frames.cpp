// Frame maps, saved frames and restore_privates.
#include "core/exec_frames.h"

#include <algorithm>
#include <vector>

#include "core/alloc.h"
#include "core/code_shadow.h"
#include "core/executor.h"
#include "core/fatal_entry.h"
#include "core/frame_liveness.h"
#include "core/opcodes.h"

namespace {
std::vector<object*> all_slots;
std::vector<FrameMap> maps;           // indexed by symbol index
}  // namespace

uintptr_t frame_map_delta = 0;
uintptr_t frame_map_last_record = 1;   // no record: records are 4-aligned
const FrameMap* frame_map_last = nullptr;
uintptr_t frame_map_records = 0, frame_map_span = 0;
uint32_t frame_map_count = 0;

void damaged_record(const SymRec* r) {
  (void)r;
  run_fatal("call through a damaged routine record");
}

namespace {
// The run of INTEGER_CHECK and ATOM_CHECK instructions on parameters that opens r's code: a
// call whose arguments already pass them may start after the run.
void set_entry_checks(const SymRec* r, FrameMap& m) {
  m.checked_code = m.checked_entry = r->code;
  if (!r->code || r->num_args > 32) return;
  const int32_t* code = at<int32_t>(r->code);
  const int32_t n = code[-1];
  for (int32_t i = 0; i + 1 < n; i += 2) {
    const int32_t o = code[i];
    if (o != op::INTEGER_CHECK && o != op::ATOM_CHECK) break;
    int32_t k = 0;
    while (k < r->num_args && m.slots[k] != at<object>(uint32_t(code[i + 1]))) ++k;
    if (k == r->num_args) break;
    m.entry_checks |= uint64_t(1) << (o == op::INTEGER_CHECK ? k : 32 + k);
    m.checked_entry = r->code + 4 * uint32_t(i + 2);
  }
}
}  // namespace
uint32_t frame_pool[kPooledSizes] = {};   // free frames linked through word 0

void build_frame_maps() {
  all_slots.clear();
  maps.assign(size_t(sym_count) + 1, FrameMap{});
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
    // Temporaries a self call keeps come first: a self call saves the slots up to there.
    std::vector<uint32_t> temps_list;
    for (uint32_t t = r->temps; t; t = at<SymRec>(t)->next) temps_list.push_back(t);
    const std::vector<bool> kept = temps_kept_across_self_calls(r, temps_list);
    for (size_t k = 0; k < temps_list.size(); ++k)
      if (kept[k]) all_slots.push_back(at<object>(temps_list[k]));
    maps[size_t(i)].lean_count = int32_t(all_slots.size() - first);
    for (size_t k = 0; k < temps_list.size(); ++k)
      if (!kept[k]) all_slots.push_back(at<object>(temps_list[k]));
    ranges[size_t(i)] = {first, int32_t(all_slots.size() - first)};
  }
  for (int32_t i = 1; i <= sym_count; ++i) {
    const SymRec* r = sym_at(i);
    FrameMap& m = maps[size_t(i)];
    m.slots = all_slots.data() + ranges[size_t(i)].first;
    m.count = ranges[size_t(i)].second;
    if (!is_routine(r)) continue;
    m.call_bytes = 4 * uint32_t(2 + r->num_args + (r->token != TOK_PROC ? 1 : 0));
    m.args = std::min(r->num_args, m.count);
    set_entry_checks(r, m);
    m.lean_bytes = 4 * (m.lean_count + 1);
    m.self_shape = self_shape_of(r->num_args, m.lean_count - r->num_args);
  }
  // Record 0 sits at sym_block, map 0 at maps.data().
  frame_map_delta = reinterpret_cast<uintptr_t>(maps.data()) - reinterpret_cast<uintptr_t>(sym_at(0));
  frame_map_records = reinterpret_cast<uintptr_t>(sym_at(0));
  frame_map_span = uintptr_t(kSymRecSize) * uintptr_t(sym_count + 1);
  frame_map_count = uint32_t(sym_count + 1);
  frame_map_last_record = 1;
  frame_map_last = nullptr;
  for (int32_t i = 1; i <= sym_count; ++i)
    if (is_routine(sym_at(i)))
      shadow_self_calls(sym_at(i),
                        maps[size_t(i)].self_shape == self_shape_of(1, 1) ? call_form::PROC_SELF_1_1
                                                                          : call_form::PROC_SELF,
                        maps[size_t(i)].lean_count == 1   ? call_form::RETURNF_LEAN_1
                        : maps[size_t(i)].lean_count == 2 ? call_form::RETURNF_LEAN_2
                                                          : 0);
}

uint32_t alloc_frame_slow(int32_t values) { return alloc(4 * uint32_t(values + 2)); }
void free_frame_slow(uint32_t frame) { dealloc(frame); }

void release_slots(uint8_t* B, object* const* slots, int32_t count) {
  auto clear = [B](object* sl) {
    const object x = *sl;
    *sl = NOVALUE;
    release(B, x);
  };
  // In slot order; the last 16 (or fewer) by straight code, counted back from the end.
  object* const* const end = slots + count;
  switch (count) {
    default:
      for (int32_t k = 0; k < count - 16; ++k) clear(slots[k]);
      [[fallthrough]];
    case 16: clear(end[-16]); [[fallthrough]];
    case 15: clear(end[-15]); [[fallthrough]];
    case 14: clear(end[-14]); [[fallthrough]];
    case 13: clear(end[-13]); [[fallthrough]];
    case 12: clear(end[-12]); [[fallthrough]];
    case 11: clear(end[-11]); [[fallthrough]];
    case 10: clear(end[-10]); [[fallthrough]];
    case 9: clear(end[-9]); [[fallthrough]];
    case 8: clear(end[-8]); [[fallthrough]];
    case 7: clear(end[-7]); [[fallthrough]];
    case 6: clear(end[-6]); [[fallthrough]];
    case 5: clear(end[-5]); [[fallthrough]];
    case 4: clear(end[-4]); [[fallthrough]];
    case 3: clear(end[-3]); [[fallthrough]];
    case 2: clear(end[-2]); [[fallthrough]];
    case 1: clear(end[-1]); [[fallthrough]];
    case 0: break;
  }
}

void release_values(const object* values, int32_t count) {
  for (int32_t k = 0; k < count; ++k) release(values[k]);
}

void restore_privates(SymRec* r) {
  const int32_t task = exec_state.task;
  if (r->active_task == task) return;
  uint8_t* const B = lm::base;
  const FrameMap& fm = frame_map(r);
  object* const* const slots = fm.slots;
  const int32_t count = fm.count;
  auto word = [B](uint32_t off) { return reinterpret_cast<uint32_t*>(B + off); };
  const uint32_t full = uint32_t(task);
  uint32_t* link = &r->saved_frames;
  while (*link && *word(*link) != full) link = word(*link + 4);
  uint32_t f = *link;
  if (r->active_task != -1) {
    // Another task's activation holds the slots: its values go into a frame of its own,
    // which is ours turned round when ours holds every slot.
    if (f && *word(f) == full) {
      *link = word(f)[1];
      object* fv = reinterpret_cast<object*>(word(f) + 2);
      for (int32_t k = 0; k < count; ++k) {
        const object x = *slots[k];
        *slots[k] = fv[k];
        fv[k] = x;
      }
      word(f)[0] = uint32_t(r->active_task);
      word(f)[1] = r->saved_frames;
      r->saved_frames = f;
      r->active_task = task;
      return;
    }
    const uint32_t g = alloc_frame(count);
    uint32_t* gw = word(g);
    gw[0] = uint32_t(r->active_task);
    gw[1] = r->saved_frames;
    r->saved_frames = g;
    object* gv = reinterpret_cast<object*>(gw + 2);
    for (int32_t k = 0; k < count; ++k) gv[k] = *slots[k];
    // The new frame went in at the head, before the one found.
    if (link == &r->saved_frames) link = gw + 1;
  }
  int32_t held = 0;
  if (f) {
    *link = word(f)[1];
    const object* fv = reinterpret_cast<const object*>(word(f) + 2);
    held = count;
    for (int32_t k = 0; k < held; ++k) *slots[k] = fv[k];
    free_frame(B, f, held);
  }
  // Without a frame this task has no activation: its slots start empty.
  for (int32_t k = held; k < count; ++k) *slots[k] = NOVALUE;
  r->active_task = task;
}

int32_t lean_entry_bytes(const SymRec* r) {
  const uint32_t d = uint32_t(reinterpret_cast<uintptr_t>(r) - frame_map_records);
  const uint32_t i = record_index(d);
  return i < frame_map_count && i > 0 ? maps[i].lean_bytes : 0;
}
