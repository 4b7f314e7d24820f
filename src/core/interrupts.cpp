/*
 * Swaps the entries of registered dispatch tables between their real labels and a stop label.
 * Registration fills the list, a request overwrites the live entries, and the stop restores them
 * from the plain copies.
 */
#include "core/interrupts.h"

#include "core/exec_state.h"

void (*interrupt_hook)() = nullptr;

namespace {

struct Table {
  void** live;
  void* const* plain;
  void* stop;
  int n;
};

// Two variants of the loop (plain and sampled) at most.
Table tables[4];
volatile int table_count = 0;

}  // namespace

void interrupt_register_table(void** table, void* const* plain, void* stop, int n) {
  if (table_count >= 4) return;
  tables[table_count] = {table, plain, stop, n};
  table_count = table_count + 1;
}

void interrupt_request() {
  for (int t = 0; t < table_count; t++) {
    void* volatile* live = tables[t].live;
    for (int i = 0; i < tables[t].n; i++) live[i] = tables[t].stop;
  }
}

__attribute__((noinline)) void interrupt_stop(uint32_t tpc) {
  exec_state.tpc = tpc;
  for (int t = 0; t < table_count; t++) {
    void* volatile* live = tables[t].live;
    for (int i = 0; i < tables[t].n; i++) live[i] = tables[t].plain[i];
  }
  // Comes last because the hook may not return; by now tpc is stored and the tables are restored.
  if (interrupt_hook) interrupt_hook();
}
