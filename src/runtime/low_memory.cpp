/*
 * Gives programs DOS-style low memory, real-mode interrupts and protected-mode vectors on top of
 * emulated state. A low block is known to the program by its linear address, the segment times 16,
 * and freeing divides by 16 to find it again. Vectors are only stored and read back here, while
 * interrupts pass a register set to the real-mode layer and return the changed one. machine_init
 * installs the hooks that layer uses to reach open files and the graphics mode service, so it has
 * to run before interrupts that need them.
 */
#include "runtime/low_memory.h"

#include <cstdio>
#include <vector>

#include "core/linear_memory.h"
#include "platform/bios_data.h"
#include "platform/dos_memory.h"
#include "platform/real_mode.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/file_table.h"
#include "runtime/machine_services.h"
#include "runtime/seq_text.h"

namespace {

object unsigned_value(uint32_t v) { return int_or_atom(double(v)); }

// ---- conventional memory ----

struct LowBlock {
  uint32_t segment;    // 0: a free pair
  uint32_t selector;
};
// Starts with room for 10 pairs and doubles; a freed pair is reused.
std::vector<LowBlock> low_blocks;

// Selectors of the emulated descriptor table: local, privilege 3, one per table slot.
uint32_t selector_of_slot(size_t slot) { return uint32_t(0x100 + 8 * slot) | 7; }

// ---- protected-mode vectors ----

struct Vector {
  uint32_t selector, offset;
};
// A plausible default: the host's code selector and one entry point per interrupt.
constexpr uint32_t kHostCodeSelector = 0x0008;
Vector vectors[256];
bool vectors_ready = false;

// Fills the whole table on first use, so a vector reads sensibly before it is set: number 33
// starts with offset 0x1210 (0x1000 + 16 * 33). The mask wraps other numbers into 0..255, so 256
// means 0 and -1 means 255.
Vector& vector(object n) {
  if (!vectors_ready) {
    for (uint32_t i = 0; i < 256; i++) vectors[i] = {kHostCodeSelector, 0x00001000 + 16 * i};
    vectors_ready = true;
  }
  return vectors[uint32_t(get_int(n)) & 0xFF];
}

int descriptor_of_file(int handle) {
  if (handle < 0 || handle >= kMaxFiles || !file_table[handle].mode || !file_table[handle].fp)
    return -1;
  // Bytes still in the stream's buffer go out first, so direct use of the descriptor can't
  // overtake them.
  std::fflush(file_table[handle].fp);
  return fileno(file_table[handle].fp);
}

int graphics_mode_service(int mode) {
  // Looked up at each call, so the handler need not be registered when the hook is installed.
  const MachineService* s = machine_service(5);
  if (!s || !s->handler) return 1;
  object r = s->handler(mode);
  int ok = r == 0 ? 0 : 1;
  release(r);
  return ok;
}

}  // namespace

object machine_allocate_low(object bytes) {
  uint32_t n = get_address("allocate_low", bytes);
  // n / 16 + 2 paragraphs; beyond what a 16-bit count holds, nothing can be had.
  uint32_t paragraphs = n / 16 + 2;
  // 100 bytes take 6 + 2 = 8 paragraphs, or 128 bytes; the largest request that passes is 1048543
  // bytes.
  if (paragraphs > 0xFFFF) return 0;
  uint32_t seg = dosmem::allocate(paragraphs);
  if (!seg) return 0;
  if (low_blocks.capacity() < 10) low_blocks.reserve(10);
  size_t slot = 0;
  while (slot < low_blocks.size() && low_blocks[slot].segment != 0) slot++;
  if (slot == low_blocks.size()) low_blocks.push_back({});
  // The selector depends on the slot alone: slot 0 gives 0x107 and slot 1 gives 0x10F, also when
  // the slot is reused.
  low_blocks[slot] = {seg, selector_of_slot(slot)};
  return int_or_atom(double(seg * 16));
}

object machine_free_low(object addr) {
  uint32_t a = get_address("free_low", addr);
  if (a == 0 || a % 16 != 0) return 1;
  for (LowBlock& b : low_blocks)
    if (b.segment != 0 && b.segment == a / 16) {
      dosmem::release(b.segment);
      // Marks the slot as reusable, and a second free of the same address then finds no block.
      b.segment = 0;
      break;
    }
  return 1;
}

object machine_real_interrupt(object args) {
  int n = get_int(service_arg(args, 1));
  object regs = service_arg(args, 2);
  auto reg = [&](int i) { return get_address("dos_interrupt", service_arg(regs, i)); };
  RealRegs r{reg(1), reg(2), reg(3), reg(4), reg(5), reg(6), reg(7),
             uint16_t(reg(8)), uint16_t(reg(9)), uint16_t(reg(10))};
  // Flushed on both sides of the interrupt, so console output keeps its order around whatever the
  // interrupt does.
  console_flush();
  real_mode_interrupt(n, r);
  console_flush();
  uint32_t out[10] = {r.edi, r.esi, r.ebp, r.ebx, r.edx, r.ecx, r.eax, r.flags, r.es, r.ds};
  SeqBlock* s = new_sequence(10);
  for (int i = 0; i < 10; i++) elems(s)[i + 1] = unsigned_value(out[i]);
  return make_sequence_ref(s);
}

object machine_get_vector(object n) {
  const Vector& v = vector(n);
  SeqBlock* s = new_sequence(2);
  elems(s)[1] = unsigned_value(v.selector);
  elems(s)[2] = unsigned_value(v.offset);
  return make_sequence_ref(s);
}

object machine_set_vector(object args) {
  Vector& v = vector(service_arg(args, 1));
  object sel_off = service_arg(args, 2);
  uint32_t selector = uint32_t(get_int(service_arg(sel_off, 1)));
  uint32_t offset = get_address("set_vector", service_arg(sel_off, 2));
  // Stored only after both values are read, so one that fails leaves the old vector whole.
  v = {selector, offset};
  return 1;
}

// Nothing of the program is ever paged out under this host's view of it: locking succeeds.
object machine_lock_memory(object args) {
  // The results are dropped, but both arguments still go through get_address and its checks.
  get_address("lock_memory", service_arg(args, 1));
  get_address("lock_memory", service_arg(args, 2));
  return 1;
}

void machine_init() {
  bios::init();
  real_mode_hooks::file_descriptor = descriptor_of_file;
  real_mode_hooks::graphics_mode = graphics_mode_service;
}
