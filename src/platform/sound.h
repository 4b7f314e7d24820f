// The speaker: a square wave at a frequency, through the host's audio when the build has
// SDL2 and a desktop session offers a device; silent otherwise.
#pragma once

namespace sound {

// Starts the tone (frequency in Hz); 0 stops it.
void tone(int frequency);

}  // namespace sound
