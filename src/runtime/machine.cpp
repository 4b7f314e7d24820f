// machine_proc / machine_func: the dispatcher over the service table, the services of the
// machine interface itself, and the direct memory built-ins. Program addresses are offsets into the linear memory.
#include <cmath>
#include <cstring>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "core/alloc.h"
#include "core/exec_services.h"
#include "core/handoff.h"
#include "core/heap.h"
#include "core/linear_memory.h"
#include "platform/bios_data.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/fault_guard.h"
#include "runtime/host_memory.h"
#include "runtime/machine_services.h"
#include "runtime/seq_text.h"

namespace {

// A program address range must lie inside the linear memory.
void check_range(uint32_t addr, uint64_t n) {
  if (!lm::in_range(addr, n)) run_fatal("memory at #%x is not available", addr);
}

void restore_for_video(uint32_t addr) {
  if (addr >= 0xA0000 && addr < 0xC0000) restore_program_screen(), screen::touched();
}

// The BIOS data area shows the screen as the program left it: written text first.
void refresh_bios_data() {
  console_flush();
  bios::refresh();
}

// Blocks handed out by the allocate service; freeing anything else is ignored, so a wrong
// address from a program cannot damage the heap.
std::unordered_set<uint32_t> program_blocks;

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
    object e = service_arg(x, i + 1);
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

void restore_program_screen() {
  if (trace_screen_showing && restore_screen_hook) restore_screen_hook();
}

void machine_unsupported(const char* what) {
  run_fatal("%s is not supported in Tarsel for %s", what, "DOS32");
}

object machine_allocate(object n) {
  uint32_t size = get_address("allocate", n);
  uint32_t p = heap_malloc(size ? size : 1);
  if (!p) return 0;
  program_blocks.insert(p);
  return int_or_atom(double(p));
}

object machine_free(object a) {
  uint32_t p = get_address("free", a);
  if (program_blocks.erase(p)) heap_free(p);
  return 1;
}

object machine_mem_copy(object x) {
  svc_mem_copy(service_arg(x, 1), service_arg(x, 2), service_arg(x, 3));
  return 1;
}

object machine_mem_set(object x) {
  svc_mem_set(service_arg(x, 1), service_arg(x, 2), service_arg(x, 3));
  return 1;
}

object machine_atom_to_8(object x) { return atom_to_bytes(x, 8); }
object machine_8_to_atom(object x) { return bytes_to_atom(x, 8); }
object machine_atom_to_4(object x) { return atom_to_bytes(x, 4); }
object machine_4_to_atom(object x) { return bytes_to_atom(x, 4); }


object machine_take_program(object x) {
  if (!IS_SEQ(x) || SEQ_PTR(x)->length != 4) run_fatal("BACKEND requires a sequence of length 4");
  backend(get_address("backend", service_arg(x, 1)), get_address("backend", service_arg(x, 2)),
          get_address("backend", service_arg(x, 3)), get_address("backend", service_arg(x, 4)));
  return 1;
}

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
  const MachineService* s = machine_service(c);
  if (!s || !s->handler) run_fatal("machine_proc/func(%d,...) not supported", c);
  if (s->restores_screen) restore_program_screen();
  return s->handler(x);
}

void machine_proc(object code, object x) { release(machine_func(code, x)); }


// ---- direct memory built-ins ----

namespace {

// Host memory (above 2^32, once a library is open) is reached under the fault guard, so a
// wrong address ends in a report; the linear memory is checked against its bounds instead.
const char* host_what(uint64_t a) {
  static char text[48];
  std::snprintf(text, sizeof text, "memory at #%llx", (unsigned long long)a);
  return text;
}

template <class F>
void touch(uint64_t addr, F&& fn) {
  if (is_host_address(addr)) fault_guard::run(host_what(addr), fn);
  else fn();
}

// Host pointer of n bytes at a program address, checked, with the screen and the BIOS data
// area brought up to date when the range reaches them.
uint8_t* reach(uint64_t addr, uint64_t n) {
  if (is_host_address(addr)) return static_cast<uint8_t*>(host_pointer(addr));
  check_range(uint32_t(addr), n);
  restore_for_video(uint32_t(addr));
  if (bios::touches(uint32_t(addr), n)) refresh_bios_data();
  return at(uint32_t(addr));
}

// The argument of peek, peek4s and peek4u: an address, or {address, count}; `many` tells
// whether a sequence is wanted.
struct PeekArgs {
  uint64_t addr;
  uint32_t count;
  bool many;
};

PeekArgs peek_args(object a, const char* name) {
  PeekArgs p{0, 1, IS_SEQ(a)};
  if (p.many) {
    if (SEQ_PTR(a)->length != 2) run_fatal("argument to peek() must be an atom or a 2-element sequence");
    p.addr = get_memory_address(name, service_arg(a, 1));
    int32_t cnt = int32_t(get_address(name, service_arg(a, 2)));
    if (cnt < 0) run_fatal("number of bytes to peek is less than 0");
    p.count = uint32_t(cnt);
  } else {
    p.addr = get_memory_address(name, a);
  }
  return p;
}

// Reads count units of `unit` bytes; read(bytes, i) gives unit i as a value.
template <class Read>
object peek_units(const PeekArgs& p, uint32_t unit, Read read) {
  const uint8_t* bytes = reach(p.addr, uint64_t(p.count) * unit);
  if (!p.many) {
    object v = 0;
    touch(p.addr, [&] { v = read(bytes, 0); });
    return v;
  }
  SeqBlock* s = new_sequence(int32_t(p.count));
  object* e = elems(s);
  touch(p.addr, [&] {
    for (uint32_t i = 0; i < p.count; ++i) e[i + 1] = read(bytes, i);
  });
  return make_sequence_ref(s);
}

}  // namespace

object svc_peek(object a) {
  PeekArgs p = peek_args(a, "peek");
  return peek_units(p, 1, [](const uint8_t* b, uint32_t i) -> object { return b[i]; });
}

object svc_peek4(object a, bool is_signed) {
  PeekArgs p = peek_args(a, "peek4s/peek4u");
  // Words outside the integer range become atoms, made after the reads so that nothing is
  // allocated while host memory is being read.
  const uint8_t* bytes = reach(p.addr, 4 * uint64_t(p.count));
  std::vector<uint32_t> words(p.count);
  touch(p.addr, [&] { std::memcpy(words.data(), bytes, 4 * size_t(p.count)); });
  auto value = [&](uint32_t w) {
    return is_signed ? int_or_atom(double(int32_t(w))) : int_or_atom(double(w));
  };
  if (!p.many) return value(words[0]);
  SeqBlock* s = new_sequence(int32_t(p.count));
  for (uint32_t i = 0; i < p.count; ++i) elems(s)[i + 1] = value(words[i]);
  return make_sequence_ref(s);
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
template <class Unit>
void poke_units(object a, object v, const char* name, const char* atom_message, Unit unit_of) {
  constexpr uint32_t unit = sizeof(decltype(unit_of(0)));
  if (IS_SEQ(a)) run_fatal("%s", atom_message);
  uint64_t addr = get_memory_address(name, a);
  uint32_t n = IS_ATOM(v) ? 1 : uint32_t(SEQ_PTR(v)->length);
  uint8_t* dst = reach(addr, uint64_t(n) * unit);
  auto store = [&](uint32_t i, object e) {
    auto u = unit_of(e);
    touch(addr, [&] { std::memcpy(dst + unit * i, &u, unit); });
  };
  if (IS_ATOM(v)) return store(0, v);
  SeqBlock* s = SEQ_PTR(v);
  for (int32_t i = 1; i <= s->length; ++i) {
    object e = elems(s)[i];
    if (IS_SEQ(e)) run_fatal("sequence to be poked must only contain atoms");
    store(uint32_t(i - 1), e);
  }
}

}  // namespace

void svc_poke(object a, object v) {
  poke_units(a, v, "poke", "first argument to poke must be an atom",
             [](object e) { return uint8_t(IS_INT(e) ? e : get_int(e)); });
}

void svc_poke4(object a, object v) {
  poke_units(a, v, "poke4", "first argument to poke4 must be an atom", poke4_word);
}

void svc_mem_copy(object dst, object src, object count) {
  restore_program_screen();
  uint64_t d = get_memory_address("mem_copy", dst), s = get_memory_address("mem_copy", src);
  uint32_t n = get_address("mem_copy", count);
  uint8_t* to = reach(d, n);
  const uint8_t* from = reach(s, n);
  touch(is_host_address(d) ? d : s, [&] { std::memmove(to, from, n); });
}

void svc_mem_set(object dst, object byte, object count) {
  restore_program_screen();
  uint64_t d = get_memory_address("mem_set", dst);
  int b = int(get_address("mem_set", byte));
  uint32_t n = get_address("mem_set", count);
  uint8_t* to = reach(d, n);
  touch(d, [&] { std::memset(to, b, n); });
}
