// PETSCII and ASCII conversion and the PETSCII code names.
#include "core/charset.h"

#include <cstdio>

// Translates single bytes between the two character sets and gives printable names to codes that
// have no plain character. String conversion applies the single-byte functions in place, while the
// two name functions look codes up in this table and format them into one shared buffer, so a
// result must be used or copied before the next call.
const char *const petscii_code_names[96] = {
    // Codes 0 to 31.
    "", "", "", "", "", "wht", "", "", "dish", "ensh", "\n", "", "\f", "\n", "swlc", "",
    "", "down", "rvon", "home", "del", "", "", "", "", "", "", "esc", "red", "rght", "grn",
    "blu",
    // Codes 128 to 159.
    "", "orng", "", "", "", "F1", "F3", "F5", "F7", "F2", "F4", "F6", "F8", "sret", "swuc", "",
    "blk", "up", "rvof", "clr", "inst", "brn", "lred", "gry1", "gry2", "lgrn", "lblu", "gry3",
    "pur", "left", "yel", "cyn",
    // Graphic codes by their low five bits.
    "SHIFT-SPACE", "CBM-K", "CBM-I", "CBM-T", "CBM-@", "CBM-G", "CBM-+", "CBM-M", "CBM-POUND",
    "SHIFT-POUND", "CBM-N", "CBM-Q", "CBM-D", "CBM-Z", "CBM-S", "CBM-P", "CBM-A", "CBM-E",
    "CBM-R", "CBM-W", "CBM-H", "CBM-J", "CBM-L", "CBM-Y", "CBM-U", "CBM-O", "SHIFT-@", "CBM-F",
    "CBM-C", "CBM-X", "CBM-V", "CBM-B"};

uint8_t petscii_char_to_ascii(uint8_t code, int show_controls) {
  unsigned c = code;
  // Both line ends become 10, or a letter when controls are shown: 13 gives 77, "M".
  if (c == 10 || c == 13) return static_cast<uint8_t>(show_controls ? (c | 0x40) : 10);
  if (c == 64 || c == 96) return code;
  if (c == 160 || c == 224) return 32;
  if (c == 255) return 126;
  // Flipping bit 5 swaps the letter cases: 65 becomes 97, "a". The fixed points 64 and 96 have
  // already returned.
  if ((c >= 65 && c <= 95) || (c >= 97 && c <= 127)) return static_cast<uint8_t>(c ^ 0x20);
  if (c >= 192 && c <= 223) return static_cast<uint8_t>(c - 128);
  if (c >= 1 && c <= 31 && show_controls) return static_cast<uint8_t>(c | 0x40);
  // A printable host character (the C locale's 32 to 126; only 32 to 63 reach here).
  if (c >= 32 && c <= 126) return code;
  return '.';
}

uint8_t ascii_char_to_petscii(uint8_t code) {
  unsigned c = code;
  if (c == 126) return 255;
  // 126 is handled above because it maps to 255 instead of having bit 5 flipped.
  if (c >= 91 && c <= 125) return static_cast<uint8_t>(c ^ 0x20);
  if (c >= 65 && c <= 90) return static_cast<uint8_t>(c | 0x80);
  return code;
}

void petscii_convert_string(char *text, int mode) {
  if (!text || mode < 0 || mode > 2) return;
  // Neither conversion turns a nonzero byte into 0, so the string keeps its length.
  for (char *p = text; *p; p++) {
    uint8_t c = static_cast<uint8_t>(*p);
    c = mode == 0 ? ascii_char_to_petscii(c) : petscii_char_to_ascii(c, mode == 2);
    *p = static_cast<char>(c);
  }
}

namespace {
char text_buffer[32];
}

const char *petscii_control_text(int names_only, uint8_t code) {
  unsigned c = code;
  // These come back as the raw control character from the table, without brackets, even when
  // names_only is set.
  if (c == 10 || c == 12 || c == 13) return petscii_code_names[c];
  if (names_only) return nullptr;
  const char *name = "";
  // Code 147 gives index 19 + 32 = 51, so "(clr)"; a code without a name, such as 65, gives
  // "($41)".
  if (c < 32) name = petscii_code_names[c];
  else if (c >= 128 && c < 160) name = petscii_code_names[(c & 31) + 32];
  if (*name) std::snprintf(text_buffer, sizeof text_buffer, "(%s)", name);
  else std::snprintf(text_buffer, sizeof text_buffer, "($%02x)", c);
  return text_buffer;
}

const char *petscii_graphic_text(uint8_t code) {
  unsigned c = code;
  const char *text = nullptr;
  if (c == 96) text = "(SHIFT-*)";
  else if (c == 124) text = "(CBM--)";
  else if (c == 127) text = "(CBM-*)";
  if (text) {
    std::snprintf(text_buffer, sizeof text_buffer, "%s", text);
    return text_buffer;
  }
  // Both ranges share names through their low five bits: 161 and 225 each give index 65,
  // "(CBM-K)".
  if ((c >= 161 && c <= 191) || (c >= 225 && c <= 254)) {
    std::snprintf(text_buffer, sizeof text_buffer, "(%s)", petscii_code_names[(c & 31) + 64]);
    return text_buffer;
  }
  return nullptr;
}

void slash_to_underscore(char *text) {
  if (!text) return;
  for (char *p = text; *p; p++)
    if (*p == '/') *p = '_';
}
