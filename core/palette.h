// Colour palettes and the ".tpl" palette files: a count of entries, each with
// a name (used only as a comment when writing), red, green, blue and a dither
// value that is read and written but not used for display.
//
// palette.cpp:      palette_new, palette_delete, palette_put_entry, palette_copy_colours
// palette_file.cpp: palette_read_file, palette_write_file
#pragma once
#include <cstdint>

struct palette_entry {
  char *name;  // owned copy, or nullptr
  uint8_t red, green, blue;
  uint8_t dither;  // 0-15
};

struct colour_palette {
  int32_t num_entries;
  palette_entry *entries;  // owned, num_entries of them
};

// A palette of n entries, all colours 0, with copies of the n names when given.
// Never fails (allocation failure ends the program).
colour_palette *palette_new(int32_t n, const char *const *names);
// Frees the names, the entries and the record; nullptr is allowed.
void palette_delete(colour_palette *p);
// 0, or -1 without a palette or with an index not in 0 .. count - 1.
int palette_put_entry(colour_palette *p, int32_t index, uint8_t red, uint8_t green, uint8_t blue,
                      uint8_t dither);
// Copies red, green, blue and dither of every entry; -1 when the counts differ.
int palette_copy_colours(colour_palette *dst, const colour_palette *src);

// Reads the named file (searched along the system-file path, then with ".tpl"
// appended) into the palette: 0, or -1 with the palette unchanged.
int palette_read_file(const char *file_name, colour_palette *p);
// Writes the palette as a palette file: the result of closing it, or -1.
int palette_write_file(const char *file_name, const colour_palette *p);
