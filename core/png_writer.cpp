// PNG files of 8-bit frames through libpng: RGB, 8 bits per channel.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "core/host_video.h"

// Cuts a width by height window, starting at column x, out of indexed rows and writes it as an RGB
// PNG, turning one row at a time into colours through the three tables. Every failure after the
// file is opened closes it and gives -1.
int png_write_indexed(const char *file_name, const uint8_t *const *rows, int x, int width,
                      int height, const uint8_t red[256], const uint8_t green[256],
                      const uint8_t blue[256]) {
  if (width <= 0 || height <= 0) return -1;
  FILE *f = std::fopen(file_name, "wb");
  if (!f) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return -1;
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  // libpng reports errors by jumping back here. The row buffer is built before this point so that
  // the jump does not bypass its construction or destruction.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return -1;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) {
    const uint8_t *src = rows[y] + x;
    for (int i = 0; i < width; i++) {
      // With x = 8 and i = 2, column 10 fills bytes 6, 7 and 8.
      row[3 * i] = red[src[i]];
      row[3 * i + 1] = green[src[i]];
      row[3 * i + 2] = blue[src[i]];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 ? 0 : -1;
}
