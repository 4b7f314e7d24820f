// The value model: every value is one 32-bit `object` word.
//   integer   -1073741824..1073741823, held in the word itself
//   NOVALUE   0xBFFFFFFF: no value, and the terminator of every element array
//   double    (address of a DblBlock >> 3) | 0xA0000000
//   sequence  (address of a SeqBlock >> 3) | 0x80000000
// Addresses are linear-memory offsets; blocks are 8-byte aligned.
#pragma once
#include <cstdint>

#include "core/alloc.h"
#include "core/linear_memory.h"

using object = int32_t;

constexpr object NOVALUE = -0x40000001;            // 0xBFFFFFFF
constexpr int32_t MININT = -1073741824;             // 0xC0000000
constexpr int32_t MAXINT = 1073741823;              // 0x3FFFFFFF
constexpr double MININT_DBL = -1073741824.0;
constexpr double MAXINT_DBL = 1073741823.0;
constexpr int32_t MAX_SEQ_LEN = 1073741800;         // 0x3FFFFFE8

#pragma pack(push, 4)
struct DblBlock {          // 12 bytes
  double value;
  int32_t ref;
};
#pragma pack(pop)
static_assert(sizeof(DblBlock) == 12);

struct SeqBlock {          // 16-byte header, then the element slots
  uint32_t base;           // offset of the slot before element 1
  int32_t length;
  int32_t ref;
  int32_t postfill;        // spare slots after the terminator
};
static_assert(sizeof(SeqBlock) == 16);

// Tests on the signed view of the word.
inline bool IS_INT(object x) { return x > NOVALUE; }
inline bool IS_REF(object x) { return x < NOVALUE; }
inline bool IS_ATOM(object x) { return x >= -0x60000000; }       // includes NOVALUE by value
inline bool IS_SEQ(object x) { return x < -0x60000000; }
inline bool IS_DBL(object x) { return x >= -0x60000000 && x < NOVALUE; }
inline bool IS_INT_VALUE(int64_t v) { return v >= MININT && v <= MAXINT; }

inline uint32_t ref_addr(object x) { return uint32_t(x) << 3; }
inline SeqBlock* SEQ_PTR(object x) { return at<SeqBlock>(ref_addr(x)); }
inline DblBlock* DBL_PTR(object x) { return at<DblBlock>(ref_addr(x)); }

inline object make_sequence_ref(SeqBlock* p) { return object((off_of(p) >> 3) | 0x80000000u); }
inline object make_double_ref(DblBlock* p) { return object((off_of(p) >> 3) | 0xA0000000u); }

// Element array: elems(s)[i] is element i (1-based); elems(s)[length + 1] is NOVALUE.
inline object* elems(SeqBlock* s) { return at<object>(s->base); }

// Element i of a block, and so the start of a run of elements from i. The offset wraps at
// 32 bits: whatever a program has written into a header (base, length) or passed as an
// index, the address lies below offset 4 GiB plus a few bytes, and a loop that walks on
// from there (up or down) faults on the guard before it leaves the reservation. Index
// through these, not elems(s)[i], wherever i can be large: a subscript, a length, a slice
// bound. elems(s) stays for walks that start at element 1.
TX_HOT inline object* elem_ptr(uint8_t* B, const SeqBlock* s, int32_t i) {
  return reinterpret_cast<object*>(B + uint32_t(s->base + 4u * uint32_t(i)));
}
TX_HOT inline object* elem_ptr(const SeqBlock* s, int32_t i) { return elem_ptr(lm::base, s, i); }
TX_HOT inline object& elem(const SeqBlock* s, int32_t i) { return *elem_ptr(s, i); }

// Reference counting and the double cache, in one set of inline helpers. Each takes the
// linear-memory base B, which a caller such as the executor keeps in a register; the plain
// forms pass lm::base. The debug build runs the same code with the count checks below.

// The reference count of a referenced block (sequence or double: both keep it at offset 8).
TX_HOT inline int32_t& ref_count(uint8_t* B, object x) {
  return *reinterpret_cast<int32_t*>(B + ref_addr(x) + 8);
}
inline int32_t& REF_COUNT(object x) { return ref_count(lm::base, x); }

#ifdef TX_ALLOC_DEBUG
[[noreturn]] void ref_count_fault(const char* what, object x);
// A reference being counted must be live.
inline void check_ref(const char* what, uint8_t* B, object x) {
  if (ref_count(B, x) <= 0) ref_count_fault(what, x);
}
#else
inline void check_ref(const char*, uint8_t*, object) {}
#endif

TX_HOT inline void add_ref(uint8_t* B, object x) {
  if (IS_REF(x)) {
    check_ref("add_ref", B, x);
    ++ref_count(B, x);
  }
}

void free_object(object x);        // frees a block whose count reached zero, non-recursively
void free_flat(object x);          // frees a zero-count block without looking at its elements

TX_HOT inline void release(uint8_t* B, object x) {
  if (IS_REF(x)) {
    check_ref("release", B, x);
    if (--ref_count(B, x) == 0) {
      if (IS_DBL(x)) free_double_block(B, ref_addr(x));
      else free_object(x);
    }
  }
}

// release that hands every freed block, double or sequence, to free_object: less code where
// it is inlined many times over, as for a routine's slots at its return.
TX_HOT inline void release_compact(uint8_t* B, object x) {
  if (IS_REF(x)) {
    check_ref("release", B, x);
    if (--ref_count(B, x) == 0) free_object(x);
  }
}

// A new double with count 1, its block from the double cache when possible.
TX_HOT inline object new_double(uint8_t* B, double d) {
  const uint32_t p = alloc_double_block(B);
  std::memcpy(B + p, &d, sizeof d);
  *reinterpret_cast<int32_t*>(B + p + 8) = 1;
  return object((p >> 3) | 0xA0000000u);
}

inline void add_ref(object x) { add_ref(lm::base, x); }
inline void release(object x) { release(lm::base, x); }
inline object new_double(double d) { return new_double(lm::base, d); }

// Constructors and conversions.
SeqBlock* new_sequence(int32_t n);             // ref 1, postfill 0, terminator set
object new_string(const char* text);           // one element per byte, 0..255
object new_string(const char* text, uint32_t n);
object copy_for_write(object s);               // private copy; releases one reference to s
object demote_double(object x);                // whole doubles in the integer range become integers
int32_t get_int(object x);                     // truncation; a sequence is fatal
uint32_t get_address(const char* name, object x);
void fill_repeat(object* dst, object x, int32_t n);

// An integer result, or a double when it lies outside the integer range.
inline object make_int_or_double(int64_t v) {
  return IS_INT_VALUE(v) ? object(v) : new_double(double(v));
}
// The numeric value of an atom (integer or double).
inline double atom_value(object x) { return IS_INT(x) ? double(x) : DBL_PTR(x)->value; }

// ---- Block geometry and growth slack ---------------------------------------------------
// A sequence block holds, in order: the 16-byte header, front slack, element slots
// 1..length, the terminator slot and `postfill` spare slots. `base` is the slot before
// element 1, so a fresh block has base = header + 12 (overlapping `postfill`).

// Bytes of a fresh block for n elements: header, n slots, terminator.
inline uint32_t seq_bytes(int32_t n) { return 4 * uint32_t(n) + 20; }

// Offset of `base` from the block start (12 when there is no front slack).
inline uint32_t base_offset(const SeqBlock* s) { return s->base - off_of(s); }

// Spare slots before element 1, usable by prepends in place.
inline int32_t front_slack(const SeqBlock* s) { return int32_t((base_offset(s) - 12) / 4); }
inline bool has_front_slack(const SeqBlock* s) { return base_offset(s) >= 16; }

// Capacity after growing a sequence of length L: L + L/4 + 4 slots.
inline int32_t grown_capacity(int32_t L) { return L + L / 4 + 4; }

// Makes sure the private (ref 1) sequence in `slot` has a spare slot after its terminator.
// When `postfill` is 0 the block is resized (in place when the heap can) to room for
// L + L/4 + 4 elements, keeping the front slack, `postfill` becomes L/4 + 4 and `slot` is
// updated if the block moved. Returns the (possibly moved) block.
SeqBlock* grow_for_append(object& slot);

// Appends x to the private sequence in `slot`; x's reference passes to the sequence.
inline void append_in_place(object& slot, object x) {
  SeqBlock* s = SEQ_PTR(slot);
  if (s->postfill == 0) s = grow_for_append(slot);
  int32_t n = ++s->length;
  s->postfill -= 1;
  object* e = elem_ptr(s, n);
  e[0] = x;
  e[1] = NOVALUE;
}

// A new sequence: the elements of s (counted) followed by x (whose reference passes to
// it), with room to grow: capacity L + L/4 + 4, `postfill` L/4 + 3. s is not changed.
object append_copy(object s, object x);

// Prepends x to the private sequence in `slot`, which must have front slack.
inline void prepend_in_place(object& slot, object x) {
  SeqBlock* s = SEQ_PTR(slot);
  *at<object>(s->base) = x;
  s->base -= 4;
  s->length += 1;
}

// A new sequence: x (whose reference passes to it) followed by the elements of s (counted),
// all L/4 + 3 spare slots at the front, `postfill` 0. s is not changed.
object prepend_copy(object s, object x);

// Whether a & b may be done in place on a's block: ref(a) is 1 and
// length(a) > 8 * (length(b) - postfill(a)).
inline bool concat_in_place_ok(object a, object b) {
  const SeqBlock* sa = SEQ_PTR(a);
  return sa->ref == 1 &&
         int64_t(sa->length) > 8 * (int64_t(SEQ_PTR(b)->length) - sa->postfill);
}

// Appends the elements of sequence b (counted) to the private sequence in `slot`, filling
// the spare slots first and then growing by a quarter at a time. b may be the same
// sequence as the one in slot. b's own reference is not consumed.
void concat_in_place(object& slot, object b);

// A new sequence of exactly length(a) + length(b) elements (counted), `postfill` 0.
object concat_copy(object a, object b);

// Copies elements 1..n of src to dst[1..n] adding a reference to each; dst[n + 1] is left
// alone.
inline void copy_elements_counted(object* dst, const object* src, int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    object x = src[i];
    if (IS_REF(x)) ++REF_COUNT(x);
    dst[i] = x;
  }
}

// Stores a fresh double result into *slot. When the slot's old value is a double that no
// one else holds, its block takes the new value in place: no allocation and no free.
// (The operands must have been read already; they may be that very block.)
inline void store_double(object* slot, double d) {
  object old = *slot;
  if (IS_DBL(old) && DBL_PTR(old)->ref == 1) {
    DBL_PTR(old)->value = d;
    return;
  }
  *slot = new_double(d);
  release(old);
}

// Stores x into *slot by the counting rule: add_ref the new value, store, release the old.
inline void assign_slot(object* slot, object x) {
  add_ref(x);
  object old = *slot;
  *slot = x;
  release(old);
}
