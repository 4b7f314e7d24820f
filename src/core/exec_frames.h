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
  object* const* slots = nullptr;  // value words (host pointers): parameters, other privates,
                                   // the temporaries a self call keeps, the other temporaries
  int32_t count = 0;
  uint32_t call_bytes = 0;  // length of a PROC calling the routine (its return distance)
  int32_t lean_count = 0;   // slots a self call saves (all but the temporaries it need not keep)
  uint32_t checked_code = 0;  // the routine's code position when the map was made, and the
  uint32_t checked_entry = 0; // position after the parameter checks opening that code
  uint64_t entry_checks = 0;  // parameters those checks require to be integers (bit k) or
                              // atoms (bit 32 + k)
  int32_t lean_bytes = 0;   // bytes of a self call's entry in the lean area: its stack
                            // position, then the lean_count saved values
  mutable int32_t lean_depth = 0;   // self calls of the routine not yet returned (any task)
  int32_t self_shape = 0;   // kSelfShape of (parameters, other slots a self call saves)
  int32_t args = 0;         // parameters: the first `args` slots (kept here: the record's
                            // count is a word a program can write, and it bounds host reads)
};
static_assert(sizeof(FrameMap) == kSymRecSize, "one frame map per symbol record");

// Builds the frame maps of every routine in the symbol block (after its conversion).
void build_frame_maps();
// Host address of a record plus frame_map_delta = the address of its frame map.
extern uintptr_t frame_map_delta;
// Host address of record 0 and the bytes of all records: a record pointer comes from words
// a program can overwrite (code operands, the call stack), and one that is not a record of
// the block would find its "map" in host memory outside the maps.
extern uintptr_t frame_map_records, frame_map_span;
extern uint32_t frame_map_count;   // records (with record 0)
[[noreturn]] void damaged_record(const SymRec* r);   // a run-time error
// The record index of byte distance d from record 0 when d is a whole number of records,
// otherwise a number beyond any index: d times the inverse of 13 modulo 2^32, rotated right
// by 2 (records are 4 * 13 bytes long), is d / 52 exactly for multiples of 52 and at least
// 2^32 / 52 for anything else. A record pointer is the base plus a 32-bit word, so its
// distance from record 0 fits in 32 bits.
static_assert(kSymRecSize == 52, "the record test below divides by 52");
inline uint32_t record_index(uint32_t d) {
  const uint32_t x = d * 0xC4EC4EC5u;   // 13 * 0xC4EC4EC5 = 1 (mod 2^32)
  return (x >> 2) | (x << 30);
}
inline const FrameMap& frame_map(const SymRec* r) {
  const uint32_t d = uint32_t(reinterpret_cast<uintptr_t>(r) - frame_map_records);
  if (__builtin_expect(record_index(d) >= frame_map_count, 0)) damaged_record(r);
  return *reinterpret_cast<const FrameMap*>(reinterpret_cast<uintptr_t>(r) + frame_map_delta);
}
inline const FrameMap& frame_map(const uint8_t*, const SymRec* r) { return frame_map(r); }
// The record a call or return last looked up and its map (a record of the block, or none):
// recursion and the calls of a loop meet the same routine again and again.
extern uintptr_t frame_map_last_record;
extern const FrameMap* frame_map_last;
__attribute__((always_inline)) inline const FrameMap& frame_map_cached(const SymRec* r) {
  if (__builtin_expect(reinterpret_cast<uintptr_t>(r) == frame_map_last_record, 1))
    return *frame_map_last;
  const FrameMap& fm = frame_map(r);
  frame_map_last_record = reinterpret_cast<uintptr_t>(r);
  frame_map_last = &fm;
  return fm;
}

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
inline void free_frame(uint8_t* const B, uint32_t frame, int32_t values) {
  if (values < kPooledSizes) {
    *reinterpret_cast<uint32_t*>(B + frame) = frame_pool[values];
    frame_pool[values] = frame;
  } else {
    free_frame_slow(frame);
  }
}
inline void free_frame(uint32_t frame, int32_t values) { free_frame(lm::base, frame, values); }

// Slot k and fv[k] trade values, for k < count: the slots get the frame's values back and the
// frame keeps theirs for release_values. True when any of those is a reference (the least of
// the signed words tells: references lie below every other value).
__attribute__((always_inline)) inline bool trade_values(object* const* slots, object* fv,
                                                        int32_t count) {
  object least = NOVALUE;
  for (int32_t k = 0; k < count; ++k) {
    object* sl = slots[k];
    object old = *sl;
    *sl = fv[k];
    fv[k] = old;
    least = old < least ? old : least;
  }
  return IS_REF(least);
}
__attribute__((always_inline)) inline bool trade(object* const* slots, object* fv, int32_t count) {
  // Unrolled for the usual small counts, the likeliest tested first.
  if (count == 2) return trade_values(slots, fv, 2);
  if (count == 1) return trade_values(slots, fv, 1);
  if (count == 3) return trade_values(slots, fv, 3);
  return trade_values(slots, fv, count);
}
// Releases `count` values.
void release_values(const object* values, int32_t count);

// The usual sizes of a self call's frame get code of their own: parameters p and other
// slots o give shape 1 + 3 * p + o for p and o up to 2, 0 otherwise.
constexpr int32_t self_shape_of(int32_t params, int32_t others) {
  return params <= 2 && others <= 2 && params >= 0 && others >= 0 ? 1 + 3 * params + others : 0;
}

// Argument k goes into parameter slot sl with a reference; bits of the parameters whose
// argument is no integer (bit k), or no atom (bit 32 + k), collect in `failed`.
__attribute__((always_inline)) inline void store_argument(uint8_t* const B, object* sl, object x,
                                                          int32_t k, uint64_t& failed) {
  if (!IS_INT(x)) {
    failed |= uint64_t(1) << (k & 31);
    if (IS_SEQ(x)) failed |= uint64_t(1) << (32 + (k & 31));
    add_ref(B, x);
  }
  *sl = x;
}

// Where a call of r starts: past the parameter checks opening its code when the arguments
// already pass them (and the program has not moved the code).
__attribute__((always_inline)) inline uint32_t entry_of(const SymRec* r, const FrameMap& fm,
                                                        uint64_t failed) {
  const uint32_t code = r->code;
  return (failed & fm.entry_checks) == 0 && code == fm.checked_code ? fm.checked_entry : code;
}

// A saved frame of `values` slots from the pool, its block allocated otherwise (with at_pc
// published first: that may fail).
__attribute__((always_inline)) inline uint32_t take_frame(uint8_t* const B, int32_t values,
                                                          uint32_t at_pc) {
  if (__builtin_expect(values < kPooledSizes && frame_pool[values] != 0, 1)) {
    const uint32_t f = frame_pool[values];
    frame_pool[values] = *reinterpret_cast<uint32_t*>(B + f);
    return f;
  }
  exec_state.tpc = at_pc;
  return alloc_frame_slow(values);
}

// The arguments go into the parameters of r, which no activation holds (the call's code
// position is returned). Unrolled for the usual counts.
template <class ArgFn>
__attribute__((always_inline)) inline uint32_t store_arguments(uint8_t* const B, const SymRec* r,
                                                               const FrameMap& fm, ArgFn arg) {
  object* const* slots = fm.slots;
  uint64_t failed = 0;
  switch (const int32_t n = fm.args) {
    case 3: store_argument(B, slots[2], arg(2), 2, failed); [[fallthrough]];
    case 2: store_argument(B, slots[1], arg(1), 1, failed); [[fallthrough]];
    case 1: store_argument(B, slots[0], arg(0), 0, failed); [[fallthrough]];
    case 0: break;
    default:
      for (int32_t k = 0; k < n; ++k) store_argument(B, slots[k], arg(k), k, failed);
  }
  return entry_of(r, fm, failed);
}

// Passes arguments to r as a call does: when no activation holds r's records, the values go
// straight into its parameters; otherwise the current values of all r's slots move into a
// new saved frame first (parameters get the arguments, the rest become NOVALUE).
// arg(k) yields argument k (0-based); each stored argument gets a reference.
// B is the linear-memory base (kept in a register by the caller), fm the frame map of r, and
// at_pc the position published in tpc before a new frame block is allocated. Returns the
// code position the call starts at.
template <class ArgFn>
__attribute__((always_inline)) inline uint32_t pass_arguments(uint8_t* const B, SymRec* r,
                                                              const FrameMap& fm, uint32_t at_pc,
                                                              ArgFn arg) {
  object* const* slots = fm.slots;
  const int32_t n = fm.args, count = fm.count;
  uint64_t failed = 0;
  if (r->active_task == -1) {
    for (int32_t k = 0; k < n; ++k) store_argument(B, slots[k], arg(k), k, failed);
  } else {
    const uint32_t f = take_frame(B, count, at_pc);
    uint32_t* fw = reinterpret_cast<uint32_t*>(B + f);
    fw[0] = uint32_t(r->active_task);
    fw[1] = r->saved_frames;
    r->saved_frames = f;
    object* fv = reinterpret_cast<object*>(fw + 2);
    for (int32_t k = 0; k < n; ++k) {
      object* sl = slots[k];
      fv[k] = *sl;
      store_argument(B, sl, arg(k), k, failed);
    }
    for (int32_t k = n; k < count; ++k) {
      object* sl = slots[k];
      fv[k] = *sl;
      *sl = NOVALUE;
    }
  }
  r->active_task = exec_state.task;
  return entry_of(r, fm, failed);
}

// The lean area: a self call (a call of the routine running, from its own activation) keeps
// the caller's values in an entry at the high end of the task's call stack block, which grows
// down towards the activation pairs: word 0 the offset of the pair the call pushed, then the
// first lean_count slot values (parameters, privates and the temporaries the caller still
// needs). The entry on top is the newest; stack.limit stays 32 bytes below it, so every check
// of the limit leaves room for both. Only the return of that pair takes it back.
inline uint32_t lean_top(const CallStack& cs) { return cs.limit + 32; }
// The entry of the pair at sp - 8 (the activation on top), or 0 when that pair has none.
__attribute__((always_inline)) inline uint32_t lean_entry_of_top(const uint8_t* B,
                                                                 const CallStack& cs) {
  const uint32_t f = lean_top(cs);
  return *reinterpret_cast<const uint32_t*>(B + f) == cs.top - 8 ? f : 0;
}

// fill_lean_entry's work for frames of other shapes, out of line; returns the failed bits.
template <class ArgFn>
__attribute__((noinline, cold)) uint64_t fill_lean_values(uint8_t* const B, const FrameMap& fm,
                                                          object* fv, ArgFn arg) {
  object* const* slots = fm.slots;
  const int32_t n = fm.args, lean = fm.lean_count;
  uint64_t failed = 0;
  for (int32_t k = 0; k < n; ++k) {
    object* sl = slots[k];
    fv[k] = *sl;
    store_argument(B, sl, arg(k), k, failed);
  }
  for (int32_t k = n; k < lean; ++k) {
    object* sl = slots[k];
    fv[k] = *sl;
    *sl = NOVALUE;
  }
  return failed;
}

// The self call's entry: the caller's values go into the entry at f (below the old top of the
// lean area), the parameters take the arguments and the other saved slots start empty. The
// temporaries not saved keep their values, which pass to the callee with their references:
// neither activation reads them before storing into them.
// kShape: the frame's shape when the caller knows it (0: read from the map).
template <int32_t kShape = 0, class ArgFn>
__attribute__((always_inline)) inline uint32_t fill_lean_entry(uint8_t* const B, SymRec* r,
                                                                const FrameMap& fm, uint32_t f,
                                                                ArgFn arg) {
  object* const* slots = fm.slots;
  uint64_t failed = 0;
  object* fv = reinterpret_cast<object*>(B + f + 4);
  auto param = [&](int32_t k) {
    object* sl = slots[k];
    fv[k] = *sl;
    store_argument(B, sl, arg(k), k, failed);
  };
  auto other = [&](int32_t k) {
    object* sl = slots[k];
    fv[k] = *sl;
    *sl = NOVALUE;
  };
  // Unrolled for the usual small counts, the likeliest tested first.
  const int32_t shape = kShape ? kShape : fm.self_shape;
  if (shape == self_shape_of(1, 1)) {
    param(0);
    other(1);
  } else if (shape == self_shape_of(1, 0)) {
    param(0);
  } else if (shape == self_shape_of(2, 0)) {
    param(0);
    param(1);
  } else if (shape == self_shape_of(2, 1)) {
    param(0);
    param(1);
    other(2);
  } else if (shape == self_shape_of(1, 2)) {
    param(0);
    other(1);
    other(2);
  } else {
    failed = fill_lean_values(B, fm, fv, arg);
  }
  ++fm.lean_depth;
  return entry_of(r, fm, failed);
}
// The return of a self call: the caller's values in the lean entry f come back while ours
// go, and the entry leaves the lean area.
// kLean: the routine's lean_count when the caller knows it (0: read from the map).
template <int32_t kLean = 0>
__attribute__((always_inline)) inline void take_lean_entry(uint8_t* const B, const FrameMap& fm,
                                                           uint32_t f) {
  const int32_t lean = kLean ? kLean : fm.lean_count;
  object* fv = reinterpret_cast<object*>(B + f + 4);
  if (__builtin_expect(trade(fm.slots, fv, lean), 0)) release_values(fv, lean);
  exec_state.stack.limit += uint32_t(fm.lean_bytes);
  --fm.lean_depth;
}

// Releases the values of `count` slots and leaves them NOVALUE, in slot order: out of line,
// for frames larger than release_privates unrolls; a freed double goes straight back to the
// double cache.
void release_slots(uint8_t* B, object* const* slots, int32_t count);
// Releases every slot value of r, leaves them NOVALUE and marks r inactive.
__attribute__((always_inline)) inline void release_privates(uint8_t* const B, SymRec* r,
                                                            const FrameMap& fm) {
  object* const* slots = fm.slots;
  auto clear = [B, slots](int32_t k) {
    object* sl = slots[k];
    object x = *sl;
    *sl = NOVALUE;
    release_compact(B, x);
  };
  // Unrolled for the usual small frames.
  switch (const int32_t count = fm.count) {
    case 4: clear(3); [[fallthrough]];
    case 3: clear(2); [[fallthrough]];
    case 2: clear(1); [[fallthrough]];
    case 1: clear(0); [[fallthrough]];
    case 0: break;
    default: release_slots(B, slots, count);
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
    free_frame(B, f, fm.count);
    r->active_task = exec_state.task;
    return;
  }
  restore_privates(r);
}


// The return of r: its values go, the caller's activation becomes visible again and the
// stack pair is popped; ret receives the return address. When r was the first routine of
// a task the task ends instead (false; the next task's position is then in tpc), with at_pc,
// the returning instruction, published first. kLeanChecked: the caller has found that the
// top pair has no lean entry of r (the return of a self call is its own).
template <bool kLeanChecked = false>
__attribute__((always_inline)) inline bool return_from(uint8_t* const B, SymRec* r,
                                                       const FrameMap& fm, uint32_t at_pc,
                                                       uint32_t& ret) {
  const uint32_t sp = stack_top_now();
  const uint32_t* top = reinterpret_cast<const uint32_t*>(B + sp);
  if (!kLeanChecked) {
    const uint32_t e = lean_entry_of_top(B, exec_state.stack);
    if (e && top[-1] == uint32_t(reinterpret_cast<uint8_t*>(r) - B)) {
      // The return of a self call.
      ret = top[-2];
      take_lean_entry(B, fm, e);
      exec_state.stack.top = sp - 8;
      return true;
    }
  }
  if (__builtin_expect(exec_state.stack.bottom + 12 >= sp, 0)) {
    exec_state.tpc = at_pc;
    release_privates(B, r, fm);
    svc_task_end();
    return false;
  }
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
    free_frame(B, f, count);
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
