// Real-mode interrupts of the emulated PC: the DOS, video BIOS, keyboard BIOS and mouse
// driver functions that programs commonly reach through INT 21h, 10h, 16h and 33h, done on
// an emulated register block and the low memory. A function not emulated returns with the
// carry flag set and AX = 1.
#pragma once
#include <cstdint>

struct RealRegs {
  uint32_t edi, esi, ebp, ebx, edx, ecx, eax;
  uint16_t flags, es, ds;

  static uint8_t hi(uint32_t r) { return uint8_t(r >> 8); }
  static uint8_t lo(uint32_t r) { return uint8_t(r); }
  static void set_lo(uint32_t& r, uint8_t v) { r = (r & ~0xFFu) | v; }
  static void set_hi(uint32_t& r, uint8_t v) { r = (r & ~0xFF00u) | uint32_t(v) << 8; }
  static void set_word(uint32_t& r, uint16_t v) { r = (r & ~0xFFFFu) | v; }

  uint8_t ah() const { return hi(eax); }
  uint8_t al() const { return lo(eax); }
  uint16_t ax() const { return uint16_t(eax); }
  uint16_t bx() const { return uint16_t(ebx); }
  uint16_t cx() const { return uint16_t(ecx); }
  uint16_t dx() const { return uint16_t(edx); }

  static constexpr uint16_t kCarry = 0x0001, kZero = 0x0040;
  void carry(bool on) { flags = on ? flags | kCarry : flags & ~kCarry; }
  void zero(bool on) { flags = on ? flags | kZero : flags & ~kZero; }
  // The soft failure of a DOS function: carry set, AX = the error code.
  void fail(uint16_t code) {
    carry(true);
    set_word(eax, code);
  }
};

// Linear address of a real-mode segment:offset pair.
inline uint32_t real_address(uint16_t seg, uint16_t off) { return uint32_t(seg) * 16 + off; }

// Runs interrupt `n` on the registers.
void real_mode_interrupt(int n, RealRegs& r);

// The groups, one per interrupt.
void dos_int21(RealRegs& r);
void video_int10(RealRegs& r);
void keyboard_int16(RealRegs& r);
void mouse_int33(RealRegs& r);

// What the platform needs from the layers above, installed by them (each may stay null).
namespace real_mode_hooks {
// Host file descriptor of a program's file number, or -1 (INT 21h AX = 5700h/5701h).
extern int (*file_descriptor)(int handle);
// Switches to a video mode that is not a text mode; 0 on success (INT 10h AH = 0).
extern int (*graphics_mode)(int mode);
// The mouse: whether one is present, pointer shown or hidden, position and buttons.
extern bool (*mouse_present)();
extern void (*mouse_show)(bool on);
extern void (*mouse_state)(int& x, int& y, int& buttons);
}  // namespace real_mode_hooks
