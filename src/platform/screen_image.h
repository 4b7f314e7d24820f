// Pictures of the screen: the graphics page shown, or the text screen drawn with the 8x16
// font, as 8-bit RGB images (for screenshots and tests).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/video.h"

namespace screen_image {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;   // 3 bytes a pixel, rows top to bottom
};

// A graphics page in the current palette.
Image of_page(const video::Surface& s);
// The text screen (characters and attributes at #B8000) in the sixteen standard colours.
Image of_text_screen(int rows, int cols);

// Keeps the graphics page being shown as the last graphics screen (called when the program
// leaves a graphics mode).
void keep_graphics_screen();
// What the screen shows: the visible page in a graphics mode; else the last graphics screen
// kept, if the program used a graphics mode; else the text screen.
Image current();

// The file TSLSCREENSHOT names (nullptr when it is not set): the screen is written there
// as a PNG when the run ends.
const char* requested();

}  // namespace screen_image
