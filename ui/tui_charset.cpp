// The two CBM-look fonts of the text screen. Letters, digits, punctuation and
// the CBM graphic characters come from the character ROM in use, at the
// CP437 positions of the letters and digits and at the positions the PETSCII
// display tables use (graphics at 0x80-0x9F and 0xE0-0xFF, the pound sign at
// 0xA9, the arrows at 0x18 and 0x1B); the frame lines, the title triangles
// and the few ASCII signs the C64 has no glyph for are drawn here.
#include <array>
#include <cstring>

#include "c64/c64rom.h"
#include "ui/tui.h"

namespace {

constexpr int ROM_GLYPH_ROWS = 8;
constexpr int LOWER_SET = 256;  // glyphs 256-511 of the ROM: the lower-case set
constexpr int ROM_GLYPHS = C64_CHARGEN_SIZE / ROM_GLYPH_ROWS;

// A run of font positions taking consecutive ROM glyphs.
struct rom_run {
  int first, count, glyph;
};
constexpr rom_run rom_runs[] = {
    {0x20, 32, 0x20},              // blank, digits and punctuation
    {0x40, 1, 0x00},               // @
    {0x41, 26, 0x01},              // A-Z
    {0x5B, 1, 0x1B},               // [
    {0x5D, 1, 0x1D},               // ]
    {0x5E, 1, 0x1E},               // ^ as the up arrow
    {0x5F, 1, LOWER_SET + 0x64},   // _ as the low line
    {0x61, 26, LOWER_SET + 0x01},  // a-z
    {0x7C, 1, 0x5D},               // | as the vertical line
    {0x18, 1, 0x1E},               // up arrow
    {0x1B, 1, 0x1F},               // left arrow
    {0x80, 32, 0x40},              // graphics of PETSCII 0x60-0x7F
    {0xE0, 24, 0x60},              // graphics of PETSCII 0xA0-0xB7
    {0xA0, 8, 0x78},               // graphics of PETSCII 0xB8-0xBF
    {0xA9, 1, 0x1C},               // pound sign
    {0xAA, 1, LOWER_SET + 0x5E},   // checkerboard
    {0xAB, 1, LOWER_SET + 0x5F},
    {0xAC, 1, LOWER_SET + 0x69},
    {0xFB, 1, LOWER_SET + 0x7A},
};

// ASCII signs without a C64 glyph, 8 x 8.
struct own_glyph {
  int position;
  std::array<uint8_t, ROM_GLYPH_ROWS> rows;
};
constexpr own_glyph own_glyphs[] = {
    {'\\', {0x00, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x00}},
    {'`', {0x30, 0x18, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'{', {0x0E, 0x18, 0x18, 0x70, 0x18, 0x18, 0x0E, 0x00}},
    {'}', {0x70, 0x18, 0x18, 0x0E, 0x18, 0x18, 0x70, 0x00}},
    {'~', {0x00, 0x00, 0x76, 0xDC, 0x00, 0x00, 0x00, 0x00}},
    {TUI_TRIANGLE_RIGHT, {0x40, 0x60, 0x70, 0x78, 0x70, 0x60, 0x40, 0x00}},
    {TUI_TRIANGLE_LEFT, {0x02, 0x06, 0x0E, 0x1E, 0x0E, 0x06, 0x02, 0x00}},
};

// Frame characters over the whole cell height, so that they join: double
// lines as strokes in pixel columns 2 and 5 and on scan lines 6 and 9.
constexpr uint8_t COLUMN_2 = 0x20, COLUMN_5 = 0x04, BOTH_COLUMNS = COLUMN_2 | COLUMN_5;
constexpr uint8_t FULL = 0xFF, FROM_2 = 0x3F, FROM_5 = 0x07, TO_5 = 0xFC, TO_2 = 0xE0;
constexpr uint8_t TOP = 0, LINE_6 = 6, LINE_9 = 9, BOTTOM = VIDEO_GLYPH_HEIGHT - 1, SINGLE_LINE = 7;
// Bits set on scan lines first to last.
struct stroke {
  uint8_t first, last, bits;
};
struct frame_glyph {
  uint8_t position;
  stroke strokes[4];  // unused strokes are all zero
};
constexpr frame_glyph frame_glyphs[] = {
    {TUI_FRAME_VERTICAL, {{TOP, BOTTOM, BOTH_COLUMNS}}},
    {TUI_FRAME_HORIZONTAL, {{LINE_6, LINE_6, FULL}, {LINE_9, LINE_9, FULL}}},
    {TUI_FRAME_TOP_LEFT,
     {{LINE_6, LINE_6, FROM_2}, {LINE_6, BOTTOM, COLUMN_2}, {LINE_9, LINE_9, FROM_5}, {LINE_9, BOTTOM, COLUMN_5}}},
    {TUI_FRAME_TOP_RIGHT,
     {{LINE_6, LINE_6, TO_5}, {LINE_6, BOTTOM, COLUMN_5}, {LINE_9, LINE_9, TO_2}, {LINE_9, BOTTOM, COLUMN_2}}},
    {TUI_FRAME_BOTTOM_LEFT,
     {{LINE_9, LINE_9, FROM_2}, {TOP, LINE_9, COLUMN_2}, {LINE_6, LINE_6, FROM_5}, {TOP, LINE_6, COLUMN_5}}},
    {TUI_FRAME_BOTTOM_RIGHT,
     {{LINE_9, LINE_9, TO_5}, {TOP, LINE_9, COLUMN_5}, {LINE_6, LINE_6, TO_2}, {TOP, LINE_6, COLUMN_2}}},
    {TUI_LINE_HORIZONTAL, {{SINGLE_LINE, SINGLE_LINE, FULL}}},
};

using font = std::array<uint8_t, VIDEO_FONT_BYTES>;
font fonts[2];
bool prepared = false;

void build(font &f, bool doubled) {
  f.fill(0);
  auto place = [&](int position, const uint8_t *rows) {
    uint8_t *glyph = &f[static_cast<size_t>(position) * VIDEO_GLYPH_HEIGHT];
    if (doubled) {
      for (int line = 0; line < VIDEO_GLYPH_HEIGHT; line++) glyph[line] = rows[line / 2];
    } else {
      // 12 lines from the 8 rows (every second row twice), 2 blank lines above and below.
      constexpr int MARGIN = 2, LINES = 12;
      for (int line = 0; line < LINES; line++) glyph[MARGIN + line] = rows[line * ROM_GLYPH_ROWS / LINES];
    }
  };
  for (const rom_run &run : rom_runs)
    for (int i = 0; i < run.count; i++)
      if (run.glyph + i < ROM_GLYPHS)
        place(run.first + i, &c64_chargen_image[static_cast<size_t>(run.glyph + i) * ROM_GLYPH_ROWS]);
  for (const own_glyph &g : own_glyphs) place(g.position, g.rows.data());
  for (const frame_glyph &g : frame_glyphs)
    for (const stroke &st : g.strokes)
      for (int line = st.first; st.bits && line <= st.last; line++)
        f[static_cast<size_t>(g.position) * VIDEO_GLYPH_HEIGHT + static_cast<size_t>(line)] |= st.bits;
}

}  // namespace

int tui_prepare_charsets() {
  // Built again on every request, so that the fonts follow the character ROM in use.
  build(fonts[0], true);
  build(fonts[1], false);
  if (!prepared) log_info(LOG_MAIN, "Prepared custom CBM character sets.");
  prepared = true;
  return 0;
}

int tui_set_charset(int number) {
  if (tui_prepare_charsets() < 0) return -1;
  if (number == 0) {
    log_info(LOG_MAIN, "Default charset not available.");
    return -1;
  }
  if (number != 1 && number != 2) {
    log_info(LOG_MAIN, "Unknown character set %d.", number);
    return -1;
  }
  video_text_set_font(fonts[number - 1].data());
  return 0;
}

const uint8_t *tui_charset_font(int number) {
  if ((number != 1 && number != 2) || !prepared) return nullptr;
  return fonts[number - 1].data();
}
