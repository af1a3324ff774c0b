// PETSCII and ASCII conversion of single characters and whole strings, and the
// printable names of PETSCII control and graphic codes.
//
// charset.cpp: petscii_char_to_ascii, ascii_char_to_petscii, petscii_convert_string,
//              petscii_control_text, petscii_graphic_text, slash_to_underscore
#pragma once
#include <cstdint>

uint8_t petscii_char_to_ascii(uint8_t code, int show_controls);
uint8_t ascii_char_to_petscii(uint8_t code);
// mode 0 ASCII to PETSCII, 1 PETSCII to ASCII, 2 PETSCII to ASCII with controls shown.
void petscii_convert_string(char *text, int mode);
// A buffer reused by the next call, or nullptr.
const char *petscii_control_text(int names_only, uint8_t code);
const char *petscii_graphic_text(uint8_t code);
void slash_to_underscore(char *text);

// The code name table: 96 names in three groups of 32 (an empty name: no name).
// 0-31 codes 0 to 31; 32-63 codes 128 to 159; 64-95 graphic codes by their low
// five bits. Exposed for the tests.
extern const char *const petscii_code_names[96];
