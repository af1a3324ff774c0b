// The PETSCII display tables of the image browser: each PETSCII code to the
// position in the text screen's CBM fonts (ui/tui_charset.cpp) that holds its
// C64 glyph, in the upper-case/graphics and the lower/upper-case mode. The
// tables are built at compile time from the rules of the code groups.
#include <array>
#include <cstddef>
#include <cstdint>

#include "ui/uibrowse.h"

namespace {

using display_table = std::array<uint8_t, 256>;

constexpr int GROUP_MASK = 0xE0, LOW_BITS = 0x1F;
// The code groups, by the top three bits.
constexpr int GROUP_CONTROL = 0x00, GROUP_DIGITS = 0x20, GROUP_LETTERS = 0x40, GROUP_SHIFTED = 0x60,
              GROUP_CONTROL_SHIFTED = 0x80, GROUP_GRAPHICS = 0xA0, GROUP_SHIFTED_AGAIN = 0xC0,
              GROUP_GRAPHICS_AGAIN = 0xE0;
constexpr int LETTER_LAST = 26;                    // k of A-Z: 1-26
constexpr int TAIL_FIRST = 0x1B;                   // k of [, pound, ], up arrow, left arrow

// Font positions.
constexpr uint8_t FONT_AT = 0x40, FONT_UPPER_BASE = 0x40, FONT_LOWER_BASE = 0x60;
constexpr uint8_t FONT_GRAPHICS_LOW = 0x80;      // graphics of PETSCII 0x60-0x7F
constexpr uint8_t FONT_GRAPHICS_HIGH = 0xE0;     // graphics of PETSCII 0xA0-0xB7
constexpr uint8_t FONT_GRAPHICS_TOP = 0xA0;      // graphics of PETSCII 0xB8-0xBF
constexpr int GRAPHICS_SPLIT = 0x18;             // k where the graphics move to FONT_GRAPHICS_TOP
constexpr uint8_t letter_tail[] = {0x5B, 0xA9, 0x5D, 0x18, 0x1B};
constexpr uint8_t lower_shifted_tail[] = {0x9B, 0x9C, 0x9D, 0xAA, 0xAB};
// The lower/upper-case set's own graphics within the graphics groups.
constexpr int LOWER_CHECKERBOARD_K = 0x09, LOWER_CHECKMARK_K = 0x1A;
constexpr uint8_t FONT_LOWER_CHECKERBOARD = 0xAC, FONT_LOWER_CHECKMARK = 0xFB;
constexpr int PETSCII_PI = 0xFF;
constexpr uint8_t FONT_PI = 0x9E, FONT_CHECKERBOARD = 0xAA;

constexpr uint8_t graphics(int k) {
  return k < GRAPHICS_SPLIT ? static_cast<uint8_t>(FONT_GRAPHICS_HIGH + k)
                            : static_cast<uint8_t>(FONT_GRAPHICS_TOP + (k - GRAPHICS_SPLIT));
}

constexpr uint8_t upper_cell(int c) {
  const int k = c & LOW_BITS;
  if (c == PETSCII_PI) return FONT_PI;
  switch (c & GROUP_MASK) {
    case GROUP_CONTROL:
    case GROUP_LETTERS: return k >= TAIL_FIRST ? letter_tail[k - TAIL_FIRST] : static_cast<uint8_t>(FONT_UPPER_BASE + k);
    case GROUP_DIGITS: return static_cast<uint8_t>(c);
    case GROUP_SHIFTED:
    case GROUP_CONTROL_SHIFTED:
    case GROUP_SHIFTED_AGAIN: return static_cast<uint8_t>(FONT_GRAPHICS_LOW + k);
    case GROUP_GRAPHICS:
    case GROUP_GRAPHICS_AGAIN:
    default: return graphics(k);
  }
}

constexpr uint8_t lower_cell(int c) {
  const int k = c & LOW_BITS;
  if (c == PETSCII_PI) return FONT_CHECKERBOARD;
  switch (c & GROUP_MASK) {
    case GROUP_CONTROL:
    case GROUP_LETTERS:
      if (k == 0) return FONT_AT;
      if (k <= LETTER_LAST) return static_cast<uint8_t>(FONT_LOWER_BASE + k);
      return letter_tail[k - TAIL_FIRST];
    case GROUP_DIGITS: return static_cast<uint8_t>(c);
    case GROUP_SHIFTED:
    case GROUP_CONTROL_SHIFTED:
    case GROUP_SHIFTED_AGAIN:
      if (k == 0) return FONT_GRAPHICS_LOW;
      if (k <= LETTER_LAST) return static_cast<uint8_t>(FONT_UPPER_BASE + k);
      return lower_shifted_tail[k - TAIL_FIRST];
    case GROUP_GRAPHICS:
    case GROUP_GRAPHICS_AGAIN:
    default:
      if (k == LOWER_CHECKERBOARD_K) return FONT_LOWER_CHECKERBOARD;
      if (k == LOWER_CHECKMARK_K) return FONT_LOWER_CHECKMARK;
      return graphics(k);
  }
}

constexpr display_table make_table(uint8_t (*cell)(int)) {
  display_table t{};
  for (int c = 0; c < 256; c++) t[static_cast<size_t>(c)] = cell(c);
  return t;
}

}  // namespace

constinit const std::array<uint8_t, 256> browse_petscii_upper = make_table(upper_cell);
constinit const std::array<uint8_t, 256> browse_petscii_lower = make_table(lower_cell);
