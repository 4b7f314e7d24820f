// INT 16h (keyboard BIOS) and INT 33h (mouse driver).
#include "platform/bios_data.h"
#include "platform/keyboard.h"
#include "platform/real_mode.h"

#include "core/linear_memory.h"

void keyboard_int16(RealRegs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10: {   // wait for a key: AL = character (0 for an extended key), AH = scan code
      int key = read_key(true);
      r.set_word(r.eax, key < 0 ? 0 : bios::key_word(key));
      break;
    }
    case 0x01:
    case 0x11:     // key status: ZF clear and AX = the key when one waits (left waiting)
      if (bios::key_waiting()) {
        uint16_t head, w;
        std::memcpy(&head, at(bios::kKeyHead), 2);
        std::memcpy(&w, at(bios::kAreaStart + head), 2);
        r.set_word(r.eax, w);
        r.zero(false);
      } else {
        r.zero(true);
      }
      break;
    case 0x02:
    case 0x12:     // shift flags: none held
      r.set_word(r.eax, 0);
      break;
    default:
      r.fail(1);
  }
}

void mouse_int33(RealRegs& r) {
  namespace h = real_mode_hooks;
  bool present = h::mouse_present && h::mouse_present();
  switch (r.ax()) {
    case 0x0000:   // reset: AX = FFFFh and BX = buttons when a mouse is there
      r.set_word(r.eax, present ? 0xFFFF : 0);
      r.set_word(r.ebx, present ? 2 : 0);
      break;
    case 0x0001:
    case 0x0002:
      if (present && h::mouse_show) h::mouse_show(r.ax() == 1);
      break;
    case 0x0003: {   // position and buttons
      int x = 0, y = 0, b = 0;
      if (present && h::mouse_state) h::mouse_state(x, y, b);
      r.set_word(r.ebx, uint16_t(b));
      r.set_word(r.ecx, uint16_t(x));
      r.set_word(r.edx, uint16_t(y));
      break;
    }
    default:
      r.fail(1);
  }
}
