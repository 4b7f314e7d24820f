// trace(n): the trace levels.
#include "runtime/trace_state.h"

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "runtime/fatal.h"

bool trace_allowed = true;
bool colour_trace = true;

// Mode 0 stops both kinds of tracing and puts the program's screen back at once if the display is
// up.
void svc_trace(object mode) {
  if (IS_SEQ(mode)) run_fatal("argument to trace() must be an atom");
  int32_t n = get_int(mode);
  if (n < 0 || n > 3) run_fatal("argument to trace() must be 0, 1, 2 or 3");
  switch (n) {
    case 0:
      trace_on = false;
      file_trace = false;
      if (trace_screen_showing && restore_screen_hook) restore_screen_hook();
      break;
    case 1:
    case 2:
      colour_trace = n == 1;
      // Once trace_allowed is cleared, modes 1 and 2 no longer start tracing; mode 3 does not
      // depend on it.
      trace_on = trace_allowed;
      break;
    case 3:
      file_trace = true;
      break;
  }
}
