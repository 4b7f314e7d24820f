// Switches of the tracer besides the executor's trace_on and file_trace.
#pragma once

extern bool trace_allowed;   // cleared for good by the Q key
extern bool colour_trace;    // trace(1): source painted in colours; trace(2): one colour
