// The graphics window: while the program is in a graphics mode on a desktop session (DISPLAY
// or WAYLAND_DISPLAY set, TSLWINDOW not 0) and the build has SDL2, a window shows the visible
// page at an integer scale, about 60 times a second, from a thread of its own. Keys and
// mouse events come from it while it is open. Without a display the screen is kept in
// memory only.
#pragma once

namespace window {

// Opens, resizes or closes the window to match the mode now in effect.
void follow_mode();
void close();
bool is_open();
// The window could not be opened on this display (no SDL2, no video): keys come from
// standard input as without a display.
bool unavailable();
// A key from the window (as read_key returns them), -1 when none is waiting (wait = false).
int read_key(bool wait);
// The scale the window shows the page at (0 while closed).
int scale();

}  // namespace window
