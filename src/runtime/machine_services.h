// The table of machine_proc / machine_func services. Each code 0..66 has at most one entry;
// a code without a handler answers "machine_proc/func(%d,...) not supported".
//
// To add a service: declare its handler in the header of its own subsystem (object
// handler(object arg), returning the function result; machine_proc drops it) and list it
// in machine_table.cpp. The dispatcher converts the code, restores the program's screen for
// entries that ask for it, and calls the handler.
#pragma once
#include "core/object.h"

using MachineHandler = object (*)(object arg);

struct MachineService {
  int code;
  const char* name;       // the service's name in messages, the tracer and the library
  bool restores_screen;   // put back the program's screen first when the trace screen shows
  MachineHandler handler; // null: the code is not supported
};

constexpr int kLastMachineCode = 66;

// The entry of a code, or null when the code has none.
const MachineService* machine_service(int code);

// The name of a code's service ("" when it has none).
const char* machine_service_name(int code);

// Element i of a service's argument sequence; 0 when the argument is an atom or shorter.
inline object service_arg(object seq, int i) {
  if (!IS_SEQ(seq) || i > SEQ_PTR(seq)->length) return 0;
  return elems(SEQ_PTR(seq))[i];
}

// Puts back the program's screen when the trace screen is showing.
void restore_program_screen();

// "%s is not supported in Tarsel for DOS32".
[[noreturn]] void machine_unsupported(const char* what);

// ---- handlers of the machine interface itself ----
object machine_allocate(object bytes);        // 16
object machine_free(object addr);             // 17
object machine_mem_copy(object args);         // 44
object machine_mem_set(object args);          // 45
object machine_atom_to_8(object x);           // 46
object machine_8_to_atom(object x);           // 47
object machine_atom_to_4(object x);           // 48
object machine_4_to_atom(object x);           // 49
object machine_take_program(object image);    // 65
