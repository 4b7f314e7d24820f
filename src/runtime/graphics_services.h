// The graphics codes of machine_proc/machine_func: 1 sound, 2 line, 3 palette entry, 4 pixel,
// 5 graphics mode, 10 background colour and 12 text rows in graphics modes, 11 polygon,
// 13 video configuration, 14/15/24 mouse, 18 ellipse, 21 get_pixel, 27 all palette
// entries, 28-31 pages, 36 adapter selection.
#pragma once
#include "core/object.h"

object graphics_service(int code, object arg);
