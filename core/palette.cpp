// The colour_palette record and its operations.
#include "core/palette.h"

#include <cstdlib>

#include "core/util.h"

// Creates, fills, copies and frees palettes that own their entry array and a private duplicate of
// each name. Scratch palettes made by palette_read_file have no names, which is why copying leaves
// the target's names alone.
colour_palette *palette_new(int32_t n, const char *const *names) {
  if (n < 0) n = 0;
  auto *p = static_cast<colour_palette *>(mem_alloc(sizeof(colour_palette)));
  p->num_entries = n;
  // A palette of 0 entries still gets one element allocated, but num_entries stays 0, so index 0
  // is refused.
  p->entries = static_cast<palette_entry *>(
      mem_calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(palette_entry)));
  for (int32_t i = 0; i < n; i++)
    p->entries[i].name = (names && names[i]) ? mem_strdup(names[i]) : nullptr;
  return p;
}

void palette_delete(colour_palette *p) {
  if (!p) return;
  for (int32_t i = 0; i < p->num_entries; i++) std::free(p->entries[i].name);
  std::free(p->entries);
  std::free(p);
}

int palette_put_entry(colour_palette *p, int32_t index, uint8_t red, uint8_t green, uint8_t blue,
                      uint8_t dither) {
  if (!p || index < 0 || index >= p->num_entries) return -1;
  palette_entry &e = p->entries[index];
  e.red = red;
  e.green = green;
  e.blue = blue;
  e.dither = dither;
  return 0;
}

int palette_copy_colours(colour_palette *dst, const colour_palette *src) {
  if (dst->num_entries != src->num_entries) return -1;
  for (int32_t i = 0; i < src->num_entries; i++) {
    // Copying whole entries would make both palettes own one name, freed twice later.
    dst->entries[i].red = src->entries[i].red;
    dst->entries[i].green = src->entries[i].green;
    dst->entries[i].blue = src->entries[i].blue;
    dst->entries[i].dither = src->entries[i].dither;
  }
  return 0;
}
