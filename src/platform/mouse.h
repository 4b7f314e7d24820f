// The mouse: the newest event not yet read, the event mask and the pointer's visibility.
// Events come from the graphics window (its own thread) and are read by the program; the
// newest event replaces one that was not read.
#pragma once

namespace mouse {

// Event bits: 1 moved, 2 left pressed, 4 left released, 8 right pressed, 16 right
// released, 32 middle pressed, 64 middle released.
constexpr int kAllEvents = 0xFFFF;

// First use: the driver is reset, the pointer shown, every event reported.
void init();
bool initialised();
// Only events with a bit in `bits` are kept.
void set_mask(int bits);
// Records an event (x, y in screen pixels); ignored before init and when masked out.
void post(int events, int x, int y);
// The pending event, cleared by reading; false when there is none.
bool take(int& events, int& x, int& y);
// Where the pointer is and which buttons are down (1 left, 2 right, 4 middle), from every
// event since the first use, whatever the mask.
void state(int& x, int& y, int& buttons);
void show_pointer(bool on);
bool pointer_shown();
// At exit: back to the state before first use.
void reset();

}  // namespace mouse
