// Out-of-line steps of the dispatch loop (slow paths) and its small inline tests.
#pragma once
#include <cstdint>

#include "core/fatal_entry.h"
#include "core/object.h"
#include "core/symbol_record.h"

// STARTLINE of a traced line: history ring, trace file, skip target and the trace screen.
void traced_line(int32_t n);

[[noreturn]] void bad_opcode(int32_t opcode, uint32_t at_pc);

// Loop end for non-integer loops: v = var + inc; continue while v is not beyond lim.
// Returns true when the loop goes on (v stored into the variable).
bool general_loop_end(object* var, object lim, object inc, bool down);
bool increment_negative(object inc);

// Checks of CALL_PROC / CALL_FUNC; returns the routine.
SymRec* routine_for_call(object id, object args, bool want_value);
// ROUTINE_ID: the id of the named routine, or -1 when the name is not a short enough sequence
// or names no routine visible from the call.
object routine_id_value(SymRec* routine, int32_t limit, object name, int32_t file);

// TYPE_CHECK of the result of a type routine for the variable record at offset var.
void type_check_result(object result, uint32_t var);
[[noreturn]] void no_value(uint32_t var);

// An integer or a double (not a sequence, not NOVALUE).
inline bool is_number(object x) { return IS_ATOM(x) && x != NOVALUE; }

// Condition value with the IF rule: 0 and 0.0 are false, a sequence is fatal.
inline bool truth(object x) {
  if (IS_INT(x)) return x != 0;
  if (IS_DBL(x)) return DBL_PTR(x)->value != 0.0;
  condition_error();
}
