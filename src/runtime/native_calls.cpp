/*
 * Lets a program call machine code in its linear memory and functions in host shared libraries. A
 * definition checks the type codes, finds the entry, prepares a libffi call description and
 * appends a Routine to a table; its index is the number the program calls it by. A call converts
 * each argument into a slot according to its type code, runs the entry under the fault guard and
 * turns the raw result back into an object. Pages holding machine code must be made executable
 * before they run, while a bare call to an address bypasses the table and libffi.
 */
#include "runtime/native_calls.h"

#include <dlfcn.h>
#include <ffi.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/alloc.h"
#include "core/exec_services.h"
#include "core/heap.h"
#include "core/linear_memory.h"
#include "runtime/fatal.h"
#include "runtime/fault_guard.h"
#include "runtime/host_memory.h"
#include "runtime/machine_services.h"
#include "runtime/seq_text.h"

namespace {

// A type code holds its kind in the top byte and its size in the low 24 bits: 0x3000008 is kind 3,
// size 8.
constexpr uint32_t kind_of(uint32_t t) { return t >> 24; }
constexpr uint32_t size_of(uint32_t t) { return t & 0xFFFFFF; }
// Compares whole codes, so kinds 4 and 5 fall into the gap but sizes are not checked one by one.
// That is why later code tests ranges such as size > 4.
bool valid_type(uint32_t t) {
  return (t >= 0x1000001 && t <= 0x3000008) || (t >= 0x6000004 && t <= 0x9000004);
}
bool object_kind(uint32_t t) { return kind_of(t) >= 6; }

// The call description keeps a pointer to the ffi_args array, so that vector must not change once
// ffi_prep_cif has run.
struct Routine {
  void* code;               // host address of the entry
  bool library;             // host C conventions (else the conversions of machine code)
  std::string name;
  object arg_types;         // one reference held
  std::vector<uint32_t> types;
  uint32_t result;          // 0: none
  ffi_cif cif;
  std::vector<ffi_type*> ffi_args;
};

// Entries by number in order of definition; room for 20 at first.
std::vector<std::unique_ptr<Routine>>& routines() {
  // Entries are never removed, so a number stays valid once given out. Holding them by pointer
  // keeps a Routine in place when the table grows, even if a running call defines another.
  static std::vector<std::unique_ptr<Routine>> table = [] {
    std::vector<std::unique_ptr<Routine>> t;
    t.reserve(20);
    return t;
  }();
  return table;
}

// ---- executable pages ----

std::unordered_set<uint32_t> executable_pages;

// Machine code written by the program runs from its pages: the page holding the entry and
// the next one (a routine may cross a page boundary) become executable.
void make_executable(uint32_t addr) { make_code_executable(addr, 1); }

}  // namespace

void make_code_executable(uint32_t addr, uint32_t n) {
  const uint32_t page = uint32_t(sysconf(_SC_PAGESIZE));
  // Page numbers count from lm::base, and last includes the page after the range. With 4096-byte
  // pages, address 0x1FF0 and n = 1 give pages 1 and 2. The sum is 64-bit so that it cannot wrap
  // near the top of the address space.
  uint32_t first = addr / page, last = uint32_t((uint64_t(addr) + n - 1) / page) + 1;
  for (uint32_t p = first; p <= last; p++) {
    // Pages already done are skipped, which makes the repeat before every call a set lookup
    // instead of a system call.
    if (uint64_t(p) * page >= lm::size || executable_pages.count(p)) continue;
    // Write access stays on because the same page may hold data or code the program still changes.
    // A page is recorded only on success, so a failed one is tried again next time.
    if (mprotect(lm::base + uint64_t(p) * page, page, PROT_READ | PROT_WRITE | PROT_EXEC) == 0)
      executable_pages.insert(p);
  }
}

namespace {

std::string routine_at_name(uint32_t addr) {
  char b[48];
  std::snprintf(b, sizeof b, "machine code routine at %x", addr);
  return b;
}

// ---- libffi types ----

ffi_type* int_type(bool is_signed, uint32_t size) {
  // Sizes round up to the next width, so 3 becomes 32 bits. Unsigned values wider than 4 bytes
  // travel as pointers, matching the ptr member that convert_arg fills.
  if (size <= 1) return is_signed ? &ffi_type_sint8 : &ffi_type_uint8;
  if (size <= 2) return is_signed ? &ffi_type_sint16 : &ffi_type_uint16;
  if (size <= 4) return is_signed ? &ffi_type_sint32 : &ffi_type_uint32;
  return is_signed ? &ffi_type_sint64 : &ffi_type_pointer;
}

// Machine code in the linear memory takes doubles, singles and 32-bit words.
ffi_type* machine_type(uint32_t t) {
  // Only these two exact codes are floating point here; any other code is passed as one 32-bit
  // word.
  if (t == 0x3000008) return &ffi_type_double;
  if (t == 0x3000004) return &ffi_type_float;
  return &ffi_type_uint32;
}

ffi_type* library_type(uint32_t t) {
  switch (kind_of(t)) {
    case 1: return int_type(true, size_of(t));
    case 2: return int_type(false, size_of(t));
    case 3: return size_of(t) <= 4 ? &ffi_type_float : &ffi_type_double;
    default: return &ffi_type_uint32;
  }
}

// ---- arguments ----

union Slot {
  // libffi reads a slot at the width of its ffi type, so convert_arg must write the member that
  // corresponds to the type chosen at definition.
  int8_t s8; uint8_t u8; int16_t s16; uint16_t u16; int32_t s32; uint32_t u32;
  int64_t s64; void* ptr; float f; double d;
};

// Reduces an atom to its low 32 bits: -1.0 gives 0xFFFFFFFF and 4294967297.0 gives 1. The caller
// must have ruled out sequences. Conversion goes through 64-bit integers because casting an
// out-of-range double straight to uint32_t is undefined.
uint32_t word_of(object x) {
  if (IS_INT(x)) return uint32_t(x);
  double d = std::trunc(DBL_PTR(x)->value);
  if (d < 0) return d < -9.2e18 ? 0 : uint32_t(int64_t(d));
  return d >= 4294967296.0 ? uint32_t(uint64_t(std::fmin(d, 1.8e19))) : uint32_t(d);
}

int64_t wide_of(object x) {
  if (IS_INT(x)) return x;
  double d = std::trunc(DBL_PTR(x)->value);
  // Values from 2^63 up keep their unsigned bit pattern, so 2^63 comes out as INT64_MIN. The cap
  // lies just below 2^64 to keep the cast defined.
  if (d >= 9223372036854775808.0) return int64_t(uint64_t(std::fmin(d, 1.8446744073709550e19)));
  if (d < -9223372036854775808.0) return INT64_MIN;
  return int64_t(d);
}

// Converts one argument into its slot; object words are collected in `taken` so that their
// references are added only once every argument has passed.
void convert_arg(const Routine& r, uint32_t t, object x, Slot& s, std::vector<object>& taken) {
  uint32_t kind = kind_of(t);
  if (object_kind(t)) {
    // Kinds 6 and 7 refuse sequences, kind 8 accepts nothing else, and kind 9 takes either.
    if (IS_SEQ(x) && (kind == 6 || kind == 7)) run_fatal("passing a sequence where an atom is required");
    if (kind == 8 && IS_INT(x)) run_fatal("passing an integer where a sequence is required");
    if (kind == 8 && IS_ATOM(x)) run_fatal("passing an atom where a sequence is required");
    s.u32 = uint32_t(x);
    taken.push_back(x);
    return;
  }
  if (IS_SEQ(x)) run_fatal("arguments to C routines must be atoms");
  if (kind == 3 && (size_of(t) == 8 || (r.library && size_of(t) > 4))) {
    s.d = atom_value(x);
    return;
  }
  if (kind == 3 && (size_of(t) == 4 || r.library)) {
    s.f = float(atom_value(x));
    return;
  }
  if (r.library && size_of(t) > 4) {
    // A program address has to be translated to a host pointer before library code can use it;
    // signed 64-bit values go through unchanged.
    if (kind == 2) s.ptr = host_pointer(uint64_t(wide_of(x)));
    else s.s64 = wide_of(x);
    return;
  }
  uint32_t w = word_of(x);
  // Machine code gets the full word whatever size was declared: 300 declared as one byte stays
  // 300, while a library would receive 44.
  if (!r.library) {
    s.u32 = w;
    return;
  }
  ffi_type* ft = library_type(t);
  if (ft == &ffi_type_sint8) s.s8 = int8_t(w);
  else if (ft == &ffi_type_uint8) s.u8 = uint8_t(w);
  else if (ft == &ffi_type_sint16) s.s16 = int16_t(w);
  else if (ft == &ffi_type_uint16) s.u16 = uint16_t(w);
  else s.u32 = w;
}

// ---- results ----

// A block that the heap has handed out and that still holds a reference.
bool live_block(uint32_t p, uint32_t bytes) {
  // The range test comes first so that the header load below stays inside the heap.
  if (p < lm::kConventionalEnd + 8 || p >= heap_stats().top) return false;
  // The header sits 8 bytes before the block: bit 0 marks it as in use, and the size without the
  // low three bits includes the header. A header of 0x21 thus means 24 usable bytes.
  uint32_t head = load32(p - 8);
  if (!(head & 1)) return false;
  uint32_t size = (head & ~7u) - 8;
  return size >= bytes && *at<int32_t>(p + 8) > 0;
}

// An object word that native code returned: an integer, or a live block of the kind asked.
bool valid_result(object w, uint32_t kind) {
  if (IS_INT(w)) return kind != 8;
  if (w == NOVALUE) return false;
  if (IS_DBL(w)) return kind != 8 && live_block(ref_addr(w), sizeof(DblBlock));
  if (kind == 6 || kind == 7) return false;
  uint32_t p = ref_addr(w);
  if (!live_block(p, sizeof(SeqBlock))) return false;
  const SeqBlock* s = SEQ_PTR(w);
  uint32_t size = (load32(p - 8) & ~7u) - 8;
  // The elements must lie wholly inside the block, counting one slot before the first and one
  // after the last: length 3 needs 20 bytes from base. The 64-bit sum keeps a corrupt length or
  // base from wrapping past the test.
  return s->length >= 0 && s->base >= p + 12 &&
         uint64_t(s->base) + 4 * uint64_t(s->length + 2) <= uint64_t(p) + size;
}

object convert_result(const Routine& r, const void* rv) {
  uint32_t t = r.result;
  uint32_t kind = kind_of(t), size = size_of(t);
  if (kind == 3 && (size == 8 || (r.library && size > 4))) return new_double(*static_cast<const double*>(rv));
  if (kind == 3 && (size == 4 || r.library)) return new_double(*static_cast<const float*>(rv));
  // libffi widens integer results to a full ffi_arg, so they are read at that width and cut down
  // here; floating results above are stored at their own width.
  ffi_arg a = *static_cast<const ffi_arg*>(rv);
  uint32_t w = uint32_t(a);
  if (object_kind(t)) {
    // The word is checked before anything follows it as a reference. It is returned without adding
    // a reference.
    if (!valid_result(object(w), kind))
      run_fatal("%s returned a value that is not a valid object", r.name.c_str());
    return object(w);
  }
  if (r.library && size > 4) {
    if (kind == 2) return address_value(program_address(reinterpret_cast<void*>(a)));
    return int_or_atom(double(int64_t(a)));
  }
  if (kind != 1 && kind != 2) return 0;
  bool is_signed = kind == 1;
  switch (size) {
    // The casts decide the sign: a low byte of 0xFF gives -1 when signed and 255 otherwise.
    // Four-byte values can exceed the integer range, hence int_or_atom.
    case 1: return is_signed ? object(int8_t(w)) : object(uint8_t(w));
    case 2: return is_signed ? object(int16_t(w)) : object(uint16_t(w));
    case 4: return is_signed ? int_or_atom(double(int32_t(w))) : int_or_atom(double(w));
    default: return 0;
  }
}

// ---- calling ----

Routine& routine_of(object number) {
  uint32_t n = get_address("c_proc/c_func", number);
  if (n >= routines().size()) run_fatal("c_proc/c_func: bad routine number (%d)", int32_t(n));
  return *routines()[n];
}

// c_proc and c_func share this path, and want_result must agree with whether the definition gave a
// result type.
object call_routine(object number, object args, bool want_result) {
  Routine& r = routine_of(number);
  if (!IS_SEQ(args)) run_fatal("c_proc/c_func: argument list must be a sequence");
  if (want_result && !r.result) run_fatal("%s does not return a value", r.name.c_str());
  if (!want_result && r.result) run_fatal("%s returns a value", r.name.c_str());
  int32_t n = SEQ_PTR(args)->length;
  int32_t need = int32_t(r.types.size());
  if (n != need)
    run_fatal("C routine %s() needs %d argument%s, not %d", r.name.c_str(), need, need == 1 ? "" : "s", n);
  // Arguments live on the stack for the usual short lists.
  constexpr int32_t kShort = 12;
  Slot short_slots[kShort];
  void* short_values[kShort];
  std::vector<Slot> long_slots;
  std::vector<void*> long_values;
  Slot* slots = short_slots;
  void** values = short_values;
  if (n > kShort) {
    // The vectors get their final size before any address is taken, because values points into
    // slots.
    long_slots.resize(size_t(n));
    long_values.resize(size_t(n));
    slots = long_slots.data();
    values = long_values.data();
  }
  std::vector<object> taken;
  for (int32_t i = 0; i < n; i++) {
    object t = service_arg(r.arg_types, i + 1);
    if (IS_SEQ(t)) run_fatal("This C routine was defined using an invalid argument type");
    convert_arg(r, r.types[size_t(i)], service_arg(args, i + 1), slots[i], taken);
    values[i] = &slots[i];
  }
  for (object x : taken) add_ref(x);   // the routine takes these references over
  if (!r.library) make_executable(uint32_t(program_address(r.code)));
  // Zeroed, and large enough for a double or a widened integer, which libffi may write even for a
  // narrower result.
  alignas(16) unsigned char rv[16] = {};
  fault_guard::run(r.name.c_str(), [&] { ffi_call(&r.cif, FFI_FN(r.code), rv, values); });
  return want_result ? convert_result(r, rv) : 0;
}

}  // namespace

// Takes {library, name or address, types, result} and returns the routine number, or -1 when the
// library lacks the name. An empty sequence as library selects machine code. Missing elements read
// as 0, so leaving out the result defines a routine without one.
object machine_define_routine(object x) {
  object library = service_arg(x, 1), target = service_arg(x, 2), types = service_arg(x, 3), result = service_arg(x, 4);
  auto r = std::make_unique<Routine>();
  if (IS_SEQ(library)) {
    if (SEQ_PTR(library)->length != 0)
      run_fatal("first argument of define_c_proc/func must be an atom or an empty sequence");
    uint32_t addr;
    if (IS_SEQ(target)) {
      if (SEQ_PTR(target)->length != 2)
        run_fatal("expected {'+', address} as second argument of define_c_proc/func");
      addr = get_address("define_c_proc/func", service_arg(target, 2));
    } else {
      addr = get_address("define_c_proc/func", target);
    }
    r->code = lm::base + addr;
    r->library = false;
    r->name = routine_at_name(addr);
  } else {
    void* lib = library_of(library);
    if (!lib) run_fatal("Tarsel for DOS does not support .DLL's, only machine-code routines");
    if (IS_SEQ(target) && SEQ_PTR(target)->length == 2 && IS_SEQ(service_arg(target, 2)) && service_arg(target, 1) == '+')
      target = service_arg(target, 2);   // {'+', name}: the host has one calling convention
    if (!IS_SEQ(target)) run_fatal("define_c_proc/func: the routine name must be a sequence");
    r->name = seq_to_bytes(target);
    r->code = dlsym(lib, r->name.c_str());
    r->library = true;
    // Returns before the types are checked and before anything enters the table.
    if (!r->code) return -1;
  }
  if (!IS_SEQ(types)) run_fatal("argument size list must be a sequence");
  bool objects = false;
  for (int32_t i = 1; i <= SEQ_PTR(types)->length; i++) {
    object t = service_arg(types, i);
    if (IS_SEQ(t)) run_fatal("argument type may not be a sequence");
    uint32_t code = get_address("define_c_proc/func", t);
    if (!valid_type(code)) run_fatal("Invalid argument type");
    objects |= object_kind(code);
    r->types.push_back(code);
  }
  if (IS_SEQ(result)) run_fatal("return type must be an atom");
  r->result = get_address("define_c_proc/func", result);
  if (r->result != 0 && !valid_type(r->result)) run_fatal("Invalid return type");
  objects |= r->result != 0 && object_kind(r->result);
  // Native code holding object words keeps blocks alive the allocator does not see; freed
  // blocks go back to the heap once the caches are large.
  if (objects) return_to_heap_mode = true;

  // The list must be complete before ffi_prep_cif, since a later push_back could move the array
  // the call description points to.
  for (uint32_t t : r->types) r->ffi_args.push_back(r->library ? library_type(t) : machine_type(t));
  ffi_type* rt = &ffi_type_void;
  if (r->result) {
    // This choice has to mirror convert_result, which reads a double, a float or a word by the
    // same tests.
    uint32_t k = kind_of(r->result), s = size_of(r->result);
    if (r->library) rt = library_type(r->result);
    else if (k == 3 && s == 8) rt = &ffi_type_double;
    else if (k == 3 && s == 4) rt = &ffi_type_float;
    else rt = &ffi_type_uint32;
  }
  if (ffi_prep_cif(&r->cif, FFI_DEFAULT_ABI, unsigned(r->ffi_args.size()), rt, r->ffi_args.data()) != FFI_OK)
    run_fatal("Invalid return type");
  if (!r->library) make_executable(uint32_t(program_address(r->code)));
  // The table's own reference keeps the sequence alive for later calls after the program drops it.
  add_ref(types);
  r->arg_types = types;
  routines().push_back(std::move(r));
  // The first routine defined gets number 0.
  return int32_t(routines().size() - 1);
}

// Runs code that takes no arguments and returns nothing, so neither a Routine nor libffi is
// involved. The program's screen is put back first, so that what the code draws does not land on
// the trace screen.
void svc_call(object addr) {
  if (IS_SEQ(addr)) run_fatal("argument to call() must be an atom");
  restore_program_screen();
  uint32_t a = get_address("call", addr);
  make_executable(a);
  std::string name = routine_at_name(a);
  auto fn = reinterpret_cast<void (*)()>(lm::base + a);
  fault_guard::run(name.c_str(), [&] { fn(); });
}

void svc_c_proc(object number, object args) { call_routine(number, args, false); }

object svc_c_func(object number, object args) { return call_routine(number, args, true); }
