// machine_proc / machine_func: one dispatcher over the service codes 0..66, and the direct
// memory built-ins. Program addresses are offsets into the linear memory.
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "core/alloc.h"
#include "core/exec_services.h"
#include "core/handoff.h"
#include "core/heap.h"
#include "core/linear_memory.h"
#include "core/random.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/file_io.h"
#include "runtime/os_services.h"
#include "runtime/seq_text.h"

namespace {

constexpr int kLastCode = 66;

[[noreturn]] void unsupported(const char* what) {
  run_fatal("%s is not supported in Tarsel for %s", what, "DOS32");
}

// Element i of an argument sequence (0 when missing).
object arg(object seq, int i) {
  if (!IS_SEQ(seq) || i > SEQ_PTR(seq)->length) return 0;
  return elems(SEQ_PTR(seq))[i];
}

void restore_screen() {
  if (trace_screen_showing && restore_screen_hook) restore_screen_hook();
}

// A program address range must lie inside the linear memory.
void check_range(uint32_t addr, uint64_t n) {
  if (!lm::in_range(addr, n)) run_fatal("memory at #%x is not available", addr);
}

void restore_for_video(uint32_t addr) {
  if (addr >= 0xA0000 && addr < 0xC0000) restore_screen();
}

// Blocks handed out by the allocate service; freeing anything else is ignored, so a wrong
// address from a program cannot damage the heap.
std::unordered_set<uint32_t> program_blocks;

object mem_alloc(object n) {
  uint32_t size = get_address("allocate", n);
  uint32_t p = heap_malloc(size ? size : 1);
  if (!p) return 0;
  program_blocks.insert(p);
  return int_or_atom(double(p));
}

void mem_free(object a) {
  uint32_t p = get_address("free", a);
  if (program_blocks.erase(p)) heap_free(p);
}

object atom_to_bytes(object x, int size) {
  if (IS_SEQ(x)) run_fatal("in machine_func an atom was expected, not a sequence");
  double d = atom_value(x);
  unsigned char b[8];
  if (size == 8) std::memcpy(b, &d, 8);
  else {
    float f = float(d);
    std::memcpy(b, &f, 4);
  }
  SeqBlock* s = new_sequence(size);
  for (int i = 0; i < size; ++i) elems(s)[i + 1] = b[i];
  return make_sequence_ref(s);
}

object bytes_to_atom(object x, int size) {
  if (IS_ATOM(x) || SEQ_PTR(x)->length != size) run_fatal("sequence has wrong length");
  unsigned char b[8];
  for (int i = 0; i < size; ++i) {
    object e = arg(x, i + 1);
    if (IS_SEQ(e)) run_fatal("sequence found inside character string");
    b[i] = uint8_t(get_int(e));
  }
  double d;
  if (size == 8) std::memcpy(&d, b, 8);
  else {
    float f;
    std::memcpy(&f, b, 4);
    d = f;
  }
  return new_double(d);
}

}  // namespace

object machine_func(object code, object x) {
  if (IS_SEQ(code)) run_fatal("the first argument of machine_proc/func must be an integer");
  int32_t c;
  if (IS_INT(code)) c = code;
  else {
    double d = atom_value(code);
    if (d < 0 || d >= 1073741823.0)
      run_fatal("the first argument of machine_proc/func must be a small positive integer");
    c = int32_t(d);
  }
  if (c < 0 || c > kLastCode) run_fatal("machine_proc/func(%d,...) not supported", c);
  switch (c) {
    case 6: case 7: case 8: case 9: case 10: case 12: case 13: case 25:
      return screen_service(c, x);
    case 16: return mem_alloc(x);
    case 17: mem_free(x); return 1;
    case 19: return file_seek(x);
    case 20: return file_where(x);
    case 22: return dir_listing(x);
    case 23: return current_dir();
    case 26: return wait_for_key();
    case 35: set_rand(get_int(x)); return 1;
    case 37: set_crash_message(x); return 1;
    case 42: return allow_break(x);
    case 43: return break_count();
    case 44: svc_mem_copy(arg(x, 1), arg(x, 2), arg(x, 3)); return 1;
    case 45: svc_mem_set(arg(x, 1), arg(x, 2), arg(x, 3)); return 1;
    case 46: return atom_to_bytes(x, 8);
    case 47: return bytes_to_atom(x, 8);
    case 48: return atom_to_bytes(x, 4);
    case 49: return bytes_to_atom(x, 4);
    case 50: unsupported("open_dll()");
    case 52: unsupported("call_back()");
    case 53: return 1;
    case 54: return 1;
    case 55: return 0;
    case 56: unsupported("define_c_var()");
    case 57: set_error_file_name(x); return 1;
    case 58: restore_screen(); unsupported("machine_func(58)");
    case 59: restore_screen(); unsupported("machine_func(59)");
    case 60: return file_flush(x);
    case 61: return file_lock(x);
    case 62: return file_unlock(x);
    case 63: return change_dir(x);
    case 64: return sleep_seconds(x);
    case 65: {
      if (!IS_SEQ(x) || SEQ_PTR(x)->length != 4) run_fatal("BACKEND requires a sequence of length 4");
      backend(get_address("backend", arg(x, 1)), get_address("backend", arg(x, 2)),
              get_address("backend", arg(x, 3)), get_address("backend", arg(x, 4)));
      return 1;
    }
    case 66: return register_crash_routine(x);
    default: run_fatal("machine_proc/func(%d,...) not supported", c);
  }
}

void machine_proc(object code, object x) { release(machine_func(code, x)); }

// ---- direct memory built-ins ----

namespace {

// The argument of peek, peek4s and peek4u: an address, or {address, count}. Checks that
// count units of `unit` bytes lie in memory; `many` tells whether a sequence is wanted.
struct PeekArgs {
  uint32_t addr;
  uint32_t count;
  bool many;
};

PeekArgs peek_args(object a, const char* name, uint32_t unit) {
  PeekArgs p{0, 1, IS_SEQ(a)};
  if (p.many) {
    if (SEQ_PTR(a)->length != 2) run_fatal("argument to peek() must be an atom or a 2-element sequence");
    p.addr = get_address(name, arg(a, 1));
    int32_t cnt = int32_t(get_address(name, arg(a, 2)));
    if (cnt < 0) run_fatal("number of bytes to peek is less than 0");
    p.count = uint32_t(cnt);
  } else {
    p.addr = get_address(name, a);
  }
  check_range(p.addr, uint64_t(p.count) * unit);
  restore_for_video(p.addr);
  return p;
}

template <class Read>
object peek_result(const PeekArgs& p, Read read) {
  if (!p.many) return read(0);
  SeqBlock* s = new_sequence(int32_t(p.count));
  for (uint32_t i = 0; i < p.count; ++i) elems(s)[i + 1] = read(i);
  return make_sequence_ref(s);
}

}  // namespace

object svc_peek(object a) {
  PeekArgs p = peek_args(a, "peek", 1);
  const uint8_t* bytes = at<uint8_t>(p.addr);
  return peek_result(p, [&](uint32_t i) -> object { return bytes[i]; });
}

object svc_peek4(object a, bool is_signed) {
  PeekArgs p = peek_args(a, "peek4s/peek4u", 4);
  return peek_result(p, [&](uint32_t i) -> object {
    uint32_t w = load32(p.addr + 4 * i);
    return is_signed ? int_or_atom(double(int32_t(w))) : int_or_atom(double(w));
  });
}

namespace {

uint32_t poke4_word(object e) {
  if (IS_INT(e)) return uint32_t(e);
  double d = atom_value(e);
  if (d < -2147483648.0 || d > 4294967295.0) run_fatal("poke4 is limited to 32-bit numbers");
  return d < 0 ? uint32_t(int32_t(d)) : uint32_t(d);
}

// poke and poke4: an atom writes one unit, a sequence one unit per element, in order (the
// units before a failing element are already written).
template <class Store>
void poke_units(object a, object v, const char* name, const char* atom_message, uint32_t unit,
                Store store) {
  if (IS_SEQ(a)) run_fatal("%s", atom_message);
  uint32_t addr = get_address(name, a);
  restore_for_video(addr);
  if (IS_ATOM(v)) {
    check_range(addr, unit);
    store(addr, v);
    return;
  }
  SeqBlock* s = SEQ_PTR(v);
  check_range(addr, uint64_t(s->length) * unit);
  for (int32_t i = 1; i <= s->length; ++i) {
    object e = elems(s)[i];
    if (IS_SEQ(e)) run_fatal("sequence to be poked must only contain atoms");
    store(addr + unit * uint32_t(i - 1), e);
  }
}

}  // namespace

void svc_poke(object a, object v) {
  poke_units(a, v, "poke", "first argument to poke must be an atom", 1,
             [](uint32_t p, object e) { *at<uint8_t>(p) = uint8_t(IS_INT(e) ? e : get_int(e)); });
}

void svc_poke4(object a, object v) {
  poke_units(a, v, "poke4", "first argument to poke4 must be an atom", 4,
             [](uint32_t p, object e) { store32(p, poke4_word(e)); });
}

void svc_mem_copy(object dst, object src, object count) {
  restore_screen();
  uint32_t d = get_address("mem_copy", dst), s = get_address("mem_copy", src);
  uint32_t n = get_address("mem_copy", count);
  check_range(d, n);
  check_range(s, n);
  std::memmove(at(d), at(s), n);
}

void svc_mem_set(object dst, object byte, object count) {
  restore_screen();
  uint32_t d = get_address("mem_set", dst);
  int b = int(get_address("mem_set", byte));
  uint32_t n = get_address("mem_set", count);
  check_range(d, n);
  std::memset(at(d), b, n);
}
