// File services of running programs: open, close, reading, flushing, positions and locks.
#pragma once
#include "core/exec_services.h"
#include "core/object.h"

// Also defined here, declared with the rest of the executor's services: svc_open (3..39, or
// -1 when the system refuses), svc_close, svc_getc (0..255, or -1 at end of file) and
// svc_gets (the line with its "\n", or -1 at end of file).

object file_flush(object fn);                   // 1
object file_where(object fn);                   // byte position
object file_seek(object args);                  // {fn, pos}: 0 on success
object file_lock(object args);                  // {fn, kind, range}: 1 locked, 0 not
object file_unlock(object args);                // {fn, range}: 1
