// Mouse events.
#include "platform/mouse.h"

#include <mutex>

namespace mouse {

namespace {

std::mutex m;
bool ready = false;
bool shown = false;
int mask = 0;
bool pending = false;
int ev_bits = 0, ev_x = 0, ev_y = 0;
int at_x = 0, at_y = 0, held = 0;   // the pointer now

}  // namespace

void init() {
  std::lock_guard<std::mutex> hold(m);
  // A second call keeps the mask, the held buttons and an unread event as they are.
  if (ready) return;
  ready = true;
  shown = true;
  mask = kAllEvents;
  pending = false;
}

bool initialised() { return ready; }

void set_mask(int bits) {
  std::lock_guard<std::mutex> hold(m);
  mask = bits;
}

void post(int events, int x, int y) {
  std::lock_guard<std::mutex> hold(m);
  if (!ready) return;
  at_x = x;
  at_y = y;
  static const int down[3] = {2, 8, 32}, up[3] = {4, 16, 64};   // left, right, middle
  // The index gives the bit in held: right is b = 1, so 8 sets held to 2 and 16 clears it.
  // Releases are tested after presses, so a button with both bits in one call ends up released.
  for (int b = 0; b < 3; b++) {
    if (events & down[b]) held |= 1 << b;
    if (events & up[b]) held &= ~(1 << b);
  }
  // Position and buttons are already updated here, so state() stays current for events that the
  // mask drops.
  if (!(events & mask)) return;
  // With mask 2, events 3 (moved and left pressed) is stored as 2.
  ev_bits = events & mask;
  ev_x = x;
  ev_y = y;
  pending = true;
}

bool take(int& events, int& x, int& y) {
  std::lock_guard<std::mutex> hold(m);
  if (!pending) return false;
  pending = false;
  events = ev_bits;
  x = ev_x;
  y = ev_y;
  return true;
}

void state(int& x, int& y, int& buttons) {
  std::lock_guard<std::mutex> hold(m);
  x = at_x;
  y = at_y;
  buttons = held;
}

void show_pointer(bool on) {
  std::lock_guard<std::mutex> hold(m);
  shown = on;
}

bool pointer_shown() { return shown; }

void reset() {
  std::lock_guard<std::mutex> hold(m);
  ready = shown = pending = false;
  mask = held = at_x = at_y = 0;
}

}  // namespace mouse
