// PNG writer over libpng.
#include "platform/png_file.h"

#include <cstdio>

#ifdef TX_HAVE_PNG
#include <png.h>
#endif

bool write_png(const char* path, int width, int height, const uint8_t* rgb) {
#ifdef TX_HAVE_PNG
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // With no error handlers given, a libpng error jumps back to this setjmp and takes the cleanup
  // branch. !info comes first, so png_jmpbuf is not reached with a null png. Neither pointer
  // changes after setjmp, so both still hold good after the jump.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, PNG_FILTER_NONE);   // quick to write and to read back in tests
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose writes out what is still buffered, so a full disk may show up only here.
  return std::fclose(f) == 0;
#else
  (void)path, (void)width, (void)height, (void)rgb;
  return false;
#endif
}
