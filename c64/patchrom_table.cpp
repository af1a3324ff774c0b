// The patch records, in address order. The short records are the bytes in
// which the revisions differ at those addresses. The longer records (banner
// text, screen set-up code, VIC-II defaults, the tape prompt) are whole runs
// of the revisions' own firmware; this build does not carry firmware bytes,
// so their columns are empty and the patcher refuses every revision.
#include "c64/patchrom.h"

namespace {

// Columns: revision 0, 3, 67, 100.
const uint8_t e42d[4][3] = {{0x20, 0x1E, 0xAB}, {0x20, 0x1E, 0xAB}, {0x20, 0x1E, 0xAB}, {0x4C, 0x41, 0xE4}};
const uint8_t e535[4][1] = {{0x0E}, {0x0E}, {0x06}, {0x01}};
const uint8_t e5ef[4][1] = {{0x09}, {0x09}, {0x0F}, {0x09}};
const uint8_t e5f4[4][2] = {{0xE6, 0xEC}, {0xE6, 0xEC}, {0xD7, 0xF0}, {0xE6, 0xEC}};
const uint8_t e622[4][2] = {{0xED, 0xE6}, {0x91, 0xE5}, {0x91, 0xE5}, {0x91, 0xE5}};
const uint8_t ef94[4][3] = {{0x85, 0xA9, 0x60}, {0x4C, 0xD3, 0xE4}, {0x4C, 0xD4, 0xE4}, {0x85, 0xA9, 0x60}};
const uint8_t f387[4][1] = {{0x03}, {0x03}, {0x08}, {0x03}};
const uint8_t f4b7[4][1] = {{0x7B}, {0x7B}, {0xF7}, {0x7B}};
const uint8_t f5f9[4][1] = {{0x5F}, {0x5F}, {0xF7}, {0x5F}};
const uint8_t f81f[4][1] = {{0x2F}, {0x2F}, {0x2F}, {0x2B}};
const uint8_t f82c[4][1] = {{0x2F}, {0x2F}, {0x2F}, {0x2B}};
const uint8_t ff80[4][1] = {{0x00}, {0x03}, {0x43}, {0x64}};
const uint8_t fff8[4][2] = {{0x42, 0x59}, {0x42, 0x59}, {0x42, 0x59}, {0x00, 0x00}};

}  // namespace

#define ALL_COLUMNS(t) {t[0], t[1], t[2], t[3]}
#define NO_COLUMNS {nullptr, nullptr, nullptr, nullptr}

const kernal_patch_record kernal_patch_records[] = {
    {3, 0xE42D, ALL_COLUMNS(e42d)},   // BASIC cold start: call, or jump on the 4064
    {54, 0xE477, NO_COLUMNS},         // power-up banner text and the byte after it
    {21, 0xE4C8, NO_COLUMNS},         // colour-RAM clear and screen set-up
    {1, 0xE535, ALL_COLUMNS(e535)},   // cursor colour
    {30, 0xE57C, NO_COLUMNS},         // screen line set-up
    {1, 0xE5EF, ALL_COLUMNS(e5ef)},   // keyboard-buffer length of the shift-RUN text
    {2, 0xE5F4, ALL_COLUMNS(e5f4)},   // pointer to the shift-RUN text
    {2, 0xE622, ALL_COLUMNS(e622)},   // jump target in the screen editor
    {12, 0xEA07, NO_COLUMNS},         // screen line clear loop
    {14, 0xECD9, NO_COLUMNS},         // VIC-II register defaults
    {3, 0xEF94, ALL_COLUMNS(ef94)},   // end of the serial/tape byte routine
    {15, 0xF0D8, NO_COLUMNS},         // tape prompt, or the SX-64's shift-RUN load command
    {1, 0xF387, ALL_COLUMNS(f387)},   // default unit of LOAD
    {1, 0xF4B7, ALL_COLUMNS(f4b7)},   // branch offset in LOAD
    {1, 0xF5F9, ALL_COLUMNS(f5f9)},   // branch offset in SAVE
    {1, 0xF81F, ALL_COLUMNS(f81f)},   // tape timing constant
    {1, 0xF82C, ALL_COLUMNS(f82c)},   // tape timing constant
    {1, 0xFF80, ALL_COLUMNS(ff80)},   // revision byte
    {2, 0xFFF8, ALL_COLUMNS(fff8)},   // the two bytes before the vectors
    {0, 0, NO_COLUMNS},
};
