// Frame layouts of routines: the value words of a routine's parameters, privates and
// temporaries in frame order, computed once at hand-off, and the saved-frame pool.
#pragma once
#include <cstdint>

#include "core/exec_state.h"
#include "core/symbol_record.h"

struct FrameMap {
  const uint32_t* slots;   // value-word offsets: parameters, other privates, temporaries
  int32_t count;
};

// Builds the frame maps of every routine in the symbol block (after its conversion).
void build_frame_maps();
// The frame map of a routine record.
const FrameMap& frame_map(const SymRec* r);

// Saved frames: word 0 owning task, word 1 next frame (offset), then the values.
uint32_t alloc_frame(int32_t values);
void free_frame(uint32_t frame, int32_t values);

// Passes arguments to r as a call does: when no activation holds r's records, the values go
// straight into its parameters; otherwise the current values of all r's slots move into a
// new saved frame first (parameters get the arguments, the rest become NOVALUE).
// arg(k) yields argument k (0-based); each stored argument gets a reference.
template <class ArgFn>
inline void pass_arguments(SymRec* r, ArgFn arg) {
  const FrameMap& fm = frame_map(r);
  const int32_t n = r->num_args;
  if (r->active_task == -1) {
    for (int32_t k = 0; k < n; ++k) {
      object x = arg(k);
      add_ref(x);
      *at<object>(fm.slots[k]) = x;
    }
  } else {
    uint32_t f = alloc_frame(fm.count);
    uint32_t* fw = at<uint32_t>(f);
    fw[0] = uint32_t(r->active_task);
    fw[1] = r->saved_frames;
    r->saved_frames = f;
    object* fv = reinterpret_cast<object*>(fw + 2);
    for (int32_t k = 0; k < n; ++k) {
      object* slot = at<object>(fm.slots[k]);
      fv[k] = *slot;
      object x = arg(k);
      add_ref(x);
      *slot = x;
    }
    for (int32_t k = n; k < fm.count; ++k) {
      object* slot = at<object>(fm.slots[k]);
      fv[k] = *slot;
      *slot = NOVALUE;
    }
  }
  r->active_task = current_task;
}

// Releases every slot value of r, leaves them NOVALUE and marks r inactive.
inline void release_privates(SymRec* r) {
  const FrameMap& fm = frame_map(r);
  for (int32_t k = 0; k < fm.count; ++k) {
    object* slot = at<object>(fm.slots[k]);
    object x = *slot;
    *slot = NOVALUE;
    release(x);
  }
  r->active_task = -1;
}
