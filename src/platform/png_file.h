// PNG files of 8-bit RGB images.
#pragma once
#include <cstdint>

// Writes a width x height image, 3 bytes a pixel, rows top to bottom; false when the file
// cannot be written (or the build has no PNG support).
bool write_png(const char* path, int width, int height, const uint8_t* rgb);
