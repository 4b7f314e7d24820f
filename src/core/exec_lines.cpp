// STARTLINE of traced lines.
#include "core/exec_internal.h"
#include "core/exec_services.h"
#include "core/exec_state.h"

// Logs the line to the ring even when the trace screen does not step.
void traced_line(int32_t n) {
  current_traced_line = n;
  if (file_trace) svc_trace_file_line(n);
  trace_ring[trace_ring_next] = n;
  trace_ring_next = (trace_ring_next + 1) % kTraceRing;
  any_line_traced = true;
  bool skip_ended = false;
  if (trace_stop_line != kNoStopLine) {
    int32_t depth = call_depth();
    skip_ended = (n > trace_stop_line && depth == trace_stop_depth) || depth < trace_stop_depth;
  }
  if (trace_on || skip_ended) {
    trace_on = true;
    trace_stop_line = kNoStopLine;
    svc_trace_step(n, skip_ended);
  }
}

