// Conventional memory and interrupts of the machine interface: blocks below 1 MiB with
// their segment/selector table, real-mode interrupts on the 10-register sequence, the
// protected-mode vector table and memory locking.
#pragma once
#include "core/object.h"

object machine_allocate_low(object bytes);     // 32: linear address, or 0
object machine_free_low(object addr);          // 33: 1
object machine_real_interrupt(object args);    // 34: {interrupt, registers} -> registers
object machine_get_vector(object n);           // 39: {selector, offset}
object machine_set_vector(object args);        // 40: {n, {selector, offset}} -> 1
object machine_lock_memory(object args);       // 41: {address, length} -> 1

// Sets up the emulated PC below 1 MiB (BIOS data area, vectors) and the platform's hooks.
void machine_init();
