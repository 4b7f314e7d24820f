// Placeholder run-time services: each either does the least that keeps a program going or
// reports that the facility is missing. A real implementation deletes its entry here.
#include <cstdio>

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "runtime/fatal.h"

namespace {
[[noreturn]] void missing(const char* what) { run_fatal("%s is not supported in Tarsel for %s", what, "DOS32"); }

}  // namespace

// ---- output and text screen ----

// ---- files, devices and keyboard ----


// ---- graphics ----
void svc_pixel(object, object) { missing("pixel()"); }
object svc_get_pixel(object) { missing("get_pixel()"); }

