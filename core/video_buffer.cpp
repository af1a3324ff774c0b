// The frame buffer: one byte per pixel in memory of our own, so that the
// chip's drawing never depends on the display library.
#include <cstdlib>
#include <cstring>

#include "core/host_video.h"

// Makes a header, one contiguous block of pixels and a table of row pointers into it. The pixels
// start uninitialised, so the caller fills them before reading. *out stays null on every failure
// and is set only when all three allocations hold.
int vga_frame_buffer_new(pixel_buffer **out, int width, int height) {
  *out = nullptr;
  if (width <= 0 || height <= 0) return -1;
  auto *b = static_cast<pixel_buffer *>(std::calloc(1, sizeof(pixel_buffer)));
  if (!b) return -1;
  b->pixels = static_cast<uint8_t *>(
      std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height)));
  b->line = static_cast<uint8_t **>(std::malloc(sizeof(uint8_t *) * static_cast<size_t>(height)));
  // free accepts null, so this one branch covers either allocation failing, or both.
  if (!b->pixels || !b->line) {
    std::free(b->pixels);
    std::free(b->line);
    std::free(b);
    return -1;
  }
  b->width = width;
  b->height = height;
  // With width 320, line[2] is pixels + 640.
  for (int y = 0; y < height; y++) b->line[y] = b->pixels + static_cast<size_t>(y) * width;
  *out = b;
  return 0;
}

void vga_frame_buffer_delete(pixel_buffer **buffer) {
  if (!buffer || !*buffer) return;
  std::free((*buffer)->pixels);
  std::free((*buffer)->line);
  std::free(*buffer);
  *buffer = nullptr;
}

void vga_frame_buffer_fill(pixel_buffer *buffer, uint8_t value) {
  if (!buffer) return;
  for (int y = 0; y < buffer->height; y++)
    std::memset(buffer->line[y], value, static_cast<size_t>(buffer->width));
}
