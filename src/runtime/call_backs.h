// Running a routine of the program from host code (call-backs of native routines, crash
// routines): the executor is re-entered on the current call stack and returns through a
// fragment of two words, the result record and CALL_BACK_RETURN.
#pragma once
#include "core/object.h"
#include "core/symbol_record.h"

// Runs routine r with the argument sequence `args` (released here) and gives its result
// (0 from a procedure).
object run_routine_from_host(SymRec* r, object args);
