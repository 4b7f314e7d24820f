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

}  // namespace

void init() {
  std::lock_guard<std::mutex> hold(m);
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
  if (!ready || !(events & mask)) return;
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

void show_pointer(bool on) {
  std::lock_guard<std::mutex> hold(m);
  shown = on;
}

bool pointer_shown() { return shown; }

void reset() {
  std::lock_guard<std::mutex> hold(m);
  ready = shown = pending = false;
  mask = 0;
}

}  // namespace mouse
