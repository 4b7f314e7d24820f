// File services of running programs: open, close, reading, flushing, positions and locks.
#pragma once
#include "core/object.h"

object file_open(object name, object mode);     // 3..39, or -1 when the system refuses
void file_close(object fn);
object file_getc(object fn);                    // 0..255, or -1 at end of file
object file_gets(object fn);                    // the line with its "\n", or -1 at end of file
object file_flush(object fn);                   // 1
object file_where(object fn);                   // byte position
object file_seek(object args);                  // {fn, pos}: 0 on success
object file_lock(object args);                  // {fn, kind, range}: 1 locked, 0 not
object file_unlock(object args);                // {fn, range}: 1
