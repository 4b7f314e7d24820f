// Frame layouts of routines: the value words of a routine's parameters, privates and
// temporaries in frame order, computed once at hand-off, and the saved-frame pool.
#pragma once
#include <cstdint>

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/symbol_record.h"

// A routine's frame map sits at the same distance from the map block as the routine's record
// from the symbol block (maps are as long as records), so the record's address finds its map
// with one addition and no division.
struct __attribute__((packed, aligned(4))) FrameMap {
  object* const* slots;    // value words (host pointers): parameters, other privates, temporaries
  int32_t count;
  uint32_t call_bytes;     // length of a PROC calling the routine (its return distance)
  uint8_t unused[36];
};
static_assert(sizeof(FrameMap) == kSymRecSize, "one frame map per symbol record");

// Builds the frame maps of every routine in the symbol block (after its conversion).
void build_frame_maps();
// Host address of a record plus frame_map_delta = the address of its frame map.
extern uintptr_t frame_map_delta;
inline const FrameMap& frame_map(const SymRec* r) {
  return *reinterpret_cast<const FrameMap*>(reinterpret_cast<uintptr_t>(r) + frame_map_delta);
}
inline const FrameMap& frame_map(const uint8_t*, const SymRec* r) { return frame_map(r); }

// Saved frames: word 0 owning task, word 1 next frame (offset), then the values. Frames of
// up to kPooledSizes - 1 values are recycled per size.
constexpr int32_t kPooledSizes = 64;
extern uint32_t frame_pool[kPooledSizes];
uint32_t alloc_frame_slow(int32_t values);
void free_frame_slow(uint32_t frame);
inline uint32_t alloc_frame(int32_t values) {
  if (values < kPooledSizes && frame_pool[values]) {
    uint32_t f = frame_pool[values];
    frame_pool[values] = *at<uint32_t>(f);
    return f;
  }
  return alloc_frame_slow(values);
}
inline void free_frame(uint32_t frame, int32_t values) {
  if (values < kPooledSizes) {
    *at<uint32_t>(frame) = frame_pool[values];
    frame_pool[values] = frame;
  } else {
    free_frame_slow(frame);
  }
}

// Passes arguments to r as a call does: when no activation holds r's records, the values go
// straight into its parameters; otherwise the current values of all r's slots move into a
// new saved frame first (parameters get the arguments, the rest become NOVALUE).
// arg(k) yields argument k (0-based); each stored argument gets a reference.
// B is the linear-memory base (kept in a register by the caller), fm the frame map of r, and
// at_pc the position published in tpc before a new frame block is allocated.
template <class ArgFn>
__attribute__((always_inline)) inline void pass_arguments(uint8_t* const B, SymRec* r,
                                                          const FrameMap& fm, uint32_t at_pc,
                                                          ArgFn arg) {
  object* const* slots = fm.slots;
  const int32_t n = r->num_args, count = fm.count;
  auto slot = [slots](int32_t k) { return slots[k]; };
  if (r->active_task == -1) {
    for (int32_t k = 0; k < n; ++k) {
      object x = arg(k);
      add_ref(B, x);
      *slot(k) = x;
    }
  } else {
    uint32_t f;
    if (__builtin_expect(count < kPooledSizes && frame_pool[count] != 0, 1)) {
      f = frame_pool[count];
      frame_pool[count] = *reinterpret_cast<uint32_t*>(B + f);
    } else {
      exec_state.tpc = at_pc;
      f = alloc_frame_slow(count);
    }
    uint32_t* fw = reinterpret_cast<uint32_t*>(B + f);
    fw[0] = uint32_t(r->active_task);
    fw[1] = r->saved_frames;
    r->saved_frames = f;
    object* fv = reinterpret_cast<object*>(fw + 2);
    for (int32_t k = 0; k < n; ++k) {
      object* sl = slot(k);
      fv[k] = *sl;
      object x = arg(k);
      add_ref(B, x);
      *sl = x;
    }
    for (int32_t k = n; k < count; ++k) {
      object* sl = slot(k);
      fv[k] = *sl;
      *sl = NOVALUE;
    }
  }
  r->active_task = exec_state.task;
}

// Releases every slot value of r, leaves them NOVALUE and marks r inactive.
__attribute__((always_inline)) inline void release_privates(uint8_t* const B, SymRec* r,
                                                            const FrameMap& fm) {
  object* const* slots = fm.slots;
  for (int32_t k = 0, count = fm.count; k < count; ++k) {
    object* sl = slots[k];
    object x = *sl;
    *sl = NOVALUE;
    release_compact(B, x);
  }
  r->active_task = -1;
}

// restore_privates with the common case inline: the routine's slots are free and its newest
// saved frame belongs to the current task.
void restore_privates(SymRec* r);
__attribute__((always_inline)) inline void restore_privates_fast(uint8_t* const B, SymRec* r) {
  if (r->active_task == exec_state.task) return;
  uint32_t f = r->saved_frames;
  if (r->active_task == -1 && f && int32_t(*reinterpret_cast<uint32_t*>(B + f)) == exec_state.task) {
    const FrameMap& fm = frame_map(B, r);
    object* const* slots = fm.slots;
    const object* fv = reinterpret_cast<const object*>(B + f + 8);
    r->saved_frames = reinterpret_cast<uint32_t*>(B + f)[1];
    for (int32_t k = 0, count = fm.count; k < count; ++k) *slots[k] = fv[k];
    free_frame(f, fm.count);
    r->active_task = exec_state.task;
    return;
  }
  restore_privates(r);
}


// The return of r: its values go, the caller's activation becomes visible again and the
// stack pair is popped; ret receives the return address. When r was the first routine of
// a task the task ends instead (false; the next task's position is then in tpc), with at_pc,
// the returning instruction, published first.
__attribute__((always_inline)) inline bool return_from(uint8_t* const B, SymRec* r, uint32_t at_pc,
                                                       uint32_t& ret) {
  const uint32_t sp = exec_state.stack.top;
  const FrameMap& fm = frame_map(r);
  if (__builtin_expect(exec_state.stack.bottom + 12 >= sp, 0)) {
    exec_state.tpc = at_pc;
    release_privates(B, r, fm);
    svc_task_end();
    return false;
  }
  const uint32_t* top = reinterpret_cast<const uint32_t*>(B + sp);
  ret = top[-2];
  SymRec* caller = reinterpret_cast<SymRec*>(B + top[-3]);
  const uint32_t f = r->saved_frames;
  if (caller == r && f && int32_t(*reinterpret_cast<uint32_t*>(B + f)) == exec_state.task) {
    // A recursive return: the caller's values come back from its frame while ours go.
    object* const* slots = fm.slots;
    const int32_t count = fm.count;
    const object* fv = reinterpret_cast<const object*>(B + f + 8);
    r->saved_frames = reinterpret_cast<uint32_t*>(B + f)[1];
    for (int32_t k = 0; k < count; ++k) {
      object* sl = slots[k];
      object old = *sl;
      *sl = fv[k];
      release_compact(B, old);
    }
    if (count < kPooledSizes) {
      *reinterpret_cast<uint32_t*>(B + f) = frame_pool[count];
      frame_pool[count] = f;
    } else {
      free_frame_slow(f);
    }
  } else {
    // Bringing the caller's values back may have to save another task's first (a new
    // frame block): the position is published for that.
    exec_state.tpc = at_pc;
    release_privates(B, r, fm);
    restore_privates_fast(B, caller);
  }
  exec_state.stack.top = sp - 8;
  return true;
}
