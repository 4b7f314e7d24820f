// The value model: every value is one 32-bit `object` word.
//   integer   -1073741824..1073741823, held in the word itself
//   NOVALUE   0xBFFFFFFF: no value, and the terminator of every element array
//   double    (address of a DblBlock >> 3) | 0xA0000000
//   sequence  (address of a SeqBlock >> 3) | 0x80000000
// Addresses are linear-memory offsets; blocks are 8-byte aligned.
#pragma once
#include <cstdint>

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

// The reference count of a referenced block (sequence or double: both keep it at offset 8).
inline int32_t& REF_COUNT(object x) { return *at<int32_t>(ref_addr(x) + 8); }

inline void add_ref(object x) {
  if (IS_REF(x)) ++REF_COUNT(x);
}

void free_object(object x);        // frees a block whose count reached zero, non-recursively
void free_flat(object x);          // frees a zero-count block without looking at its elements

inline void release(object x) {
  if (IS_REF(x) && --REF_COUNT(x) == 0) free_object(x);
}

// Constructors and conversions.
SeqBlock* new_sequence(int32_t n);             // ref 1, postfill 0, terminator set
object new_string(const char* text);           // one element per byte, 0..255
object new_string(const char* text, uint32_t n);
object new_double(double d);                   // ref 1, from the double cache when possible
object copy_for_write(object s);               // private copy; releases one reference to s
object demote_double(object x);                // whole doubles in the integer range become integers
int32_t get_int(object x);                     // truncation; a sequence is fatal
uint32_t get_address(const char* name, object x);
void fill_repeat(object* dst, object x, int32_t n);

// An integer result, or a double when it lies outside the integer range.
inline object make_int_or_double(int64_t v) {
  return IS_INT_VALUE(v) ? object(v) : new_double(double(v));
}
// A double result as the value model keeps it (always a double block).
inline object make_double(double d) { return new_double(d); }
// The numeric value of an atom (integer or double).
inline double atom_value(object x) { return IS_INT(x) ? double(x) : DBL_PTR(x)->value; }
