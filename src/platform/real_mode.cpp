/*
 * Sends an emulated interrupt to the handler for its number and holds the hook pointers, null
 * until a layer above installs them.
 */
#include "platform/real_mode.h"

namespace real_mode_hooks {
int (*file_descriptor)(int) = nullptr;
int (*graphics_mode)(int) = nullptr;
bool (*mouse_present)() = nullptr;
void (*mouse_show)(bool) = nullptr;
void (*mouse_state)(int&, int&, int&) = nullptr;
}  // namespace real_mode_hooks

void real_mode_interrupt(int n, RealRegs& r) {
  // Cleared before the handler runs, so an old carry is not taken for a failure.
  r.carry(false);
  switch (n) {
    case 0x21: dos_int21(r); break;
    case 0x10: video_int10(r); break;
    case 0x16: keyboard_int16(r); break;
    case 0x33: mouse_int33(r); break;
    default: r.fail(1); break;
  }
}
