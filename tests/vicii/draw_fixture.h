// A fixture for the VIC-II's line drawing: the frame buffer, the tables and
// the mode table set up, a character generator and a bitmap of the test's
// own, and helpers that draw one line and read its pixels and mask.
#pragma once
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "c64/mem.h"
#include "vicii/vicii_draw.h"

class DrawFixture : public ::testing::Test {
 public:
  static constexpr int LINE = 100;
  uint8_t chargen[2048];

  void SetUp() override {
    if (!vicii_raster.frame_buffer) {
      ASSERT_EQ(vicii_raster_setup(1, 1), 0);
    }
    vicii_build_colour_tables();
    vicii_fill_mode_table();
    std::memset(vicii_raster.fg_mask, 0, sizeof vicii_raster.fg_mask);
    for (int i = 0; i < 2048; i++) chargen[i] = static_cast<uint8_t>(i * 37 + (i >> 3) * 11);
    std::memset(main_ram, 0, sizeof main_ram);
    for (int i = 0; i < 0x2000; i++) main_ram[0x2000 + i] = static_cast<uint8_t>(i * 13 + 7);
    vicii.ram_base = main_ram;
    vicii.chargen_ptr = chargen;
    vicii.bitmap_ptr = main_ram + 0x2000;
    vicii.rc = 3;
    vicii.vcbase = 120;
    vicii.xscroll = 0;
    vicii.bg_colour = 6;
    vicii.ext_bg[1] = 2;
    vicii.ext_bg[2] = 5;
    vicii.ext_bg[3] = 9;
    vicii.regs[0x21] = 6;
    vicii.regs[0x22] = 2;
    vicii.regs[0x23] = 5;
    vicii.regs[0x24] = 9;
    vicii.idle_byte = 0xA5;
    vicii.idle_state = 0;
    vicii.draw_idle = 0;
    vicii.sprite_dma = 0;
    vicii.ss_collisions = vicii.sb_collisions = 0;
    for (int c = 0; c < 40; c++) {
      vicii.matrix_buf[c] = static_cast<uint8_t>(c * 29 + 3);
      vicii.colour_buf[c] = static_cast<uint8_t>((c * 7) & 15);
    }
    set_mode(0);
    vicii.raster_line = LINE;
    vicii_raster.line_ptr = vicii_raster.frame_buffer->line[LINE] + VICII_LINE_X0;
    std::memset(vicii_raster.frame_buffer->line[LINE], 0xEE, VICII_BUFFER_WIDTH);
  }

  // The draw mode with the fill colour it implies.
  void set_mode(int m) {
    vicii.draw_mode = m;
    vicii.bg_fill = (m == 2 || m >= 5) ? 0 : vicii.bg_colour;
  }

  uint8_t *line() { return vicii_raster.line_ptr; }
  uint8_t pixel(int x) { return line()[x]; }
  int mode() { return vicii_line_mode(); }

  // The 320 pixels of the 40 columns and their 40 mask bytes.
  std::vector<uint8_t> columns() {
    const uint8_t *p = line() + 32 + vicii.xscroll;
    return std::vector<uint8_t>(p, p + 320);
  }
  std::vector<uint8_t> mask(const uint8_t *m = vicii_raster.fg_mask) {
    return std::vector<uint8_t>(m + VICII_MASK_LEAD, m + VICII_MASK_LEAD + 40);
  }
  void render_line() { vicii_raster.mode_table[mode()].render_line(); }
  void clear_line(uint8_t v = 0xEE) { std::memset(vicii_raster.frame_buffer->line[LINE], v, VICII_BUFFER_WIDTH); }
};
