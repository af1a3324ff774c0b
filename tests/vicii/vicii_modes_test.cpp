// The video-mode renderers against a plain per-pixel model of each mode,
// drawing in two passes (background, then foreground) against drawing in
// one, and the cache checks' column spans.
#include "draw_fixture.h"

namespace {

struct model_cell {
  uint8_t pixels[8];
  uint8_t mask;
};

// Column c of mode m (8 = idle) as the modes are defined, one pixel at a time.
model_cell model(int m, int c, const uint8_t *chargen) {
  model_cell out{};
  const uint8_t code = vicii.matrix_buf[c], colour = vicii.colour_buf[c];
  const int bg = vicii.bg_colour;
  auto hires = [&](uint8_t p, int fg, int back) {
    for (int i = 0; i < 8; i++) out.pixels[i] = static_cast<uint8_t>((p >> (7 - i)) & 1 ? fg : back);
    out.mask = p;
  };
  auto multi = [&](uint8_t p, const int colours[4]) {
    out.mask = 0;
    for (int j = 0; j < 4; j++) {
      const int pair = (p >> (6 - 2 * j)) & 3;
      out.pixels[2 * j] = out.pixels[2 * j + 1] = static_cast<uint8_t>(colours[pair]);
      if (pair & 2) out.mask |= static_cast<uint8_t>(3 << (6 - 2 * j));
    }
  };
  const uint8_t text = chargen[code * 8 + vicii.rc];
  const uint8_t bitmap = vicii.bitmap_ptr[(vicii.vcbase * 8 + vicii.rc + 8 * c) % 8192];
  switch (m) {
    case 0: hires(text, colour, bg); break;
    case 1:
      if (colour & 8) {
        const int colours[4] = {bg, vicii.ext_bg[1], vicii.ext_bg[2], colour & 7};
        multi(text, colours);
      } else {
        hires(text, colour & 7, bg);
      }
      break;
    case 2: hires(bitmap, code >> 4, code & 15); break;
    case 3: {
      const int colours[4] = {bg, code >> 4, code & 15, colour};
      multi(bitmap, colours);
      break;
    }
    case 4: hires(chargen[(code & 63) * 8 + vicii.rc], colour, code < 64 ? bg : vicii.ext_bg[code >> 6]); break;
    case 8:
      if (vicii.draw_mode >= 5) {
        out.mask = static_cast<uint8_t>(vicii.idle_byte);
      } else {
        hires(static_cast<uint8_t>(vicii.idle_byte), 0, vicii.bg_fill);
      }
      break;
    default: break;  // 5-7: black, no foreground
  }
  return out;
}

void expect_model(DrawFixture &f, int m, const uint8_t *chargen, const char *what) {
  const std::vector<uint8_t> px = f.columns(), mk = f.mask();
  for (int c = 0; c < 40; c++) {
    const model_cell cell = model(m, c, chargen);
    for (int i = 0; i < 8; i++)
      ASSERT_EQ(px[8 * c + i], cell.pixels[i]) << what << " mode " << m << " column " << c << " pixel " << i;
    ASSERT_EQ(mk[c], cell.mask) << what << " mode " << m << " column " << c;
  }
}

class ModesTest : public DrawFixture {
 protected:
  // Every mode, in idle state over each draw mode, at two XSCROLL values.
  template <typename Body>
  void each_mode(Body body) {
    for (int xs : {0, 5}) {
      for (int m = 0; m <= 8; m++) {
        for (int under = 0; under < (m == 8 ? 8 : 1); under++) {
          SetUp();
          vicii.xscroll = xs;
          set_mode(m == 8 ? under : m);
          vicii.draw_idle = m == 8;
          body(m);
        }
      }
    }
  }
};

TEST_F(ModesTest, FullLineMatchesTheModel) {
  each_mode([&](int m) {
    render_line();
    expect_model(*this, m, chargen, "render_line");
    EXPECT_EQ(pixel(31 + vicii.xscroll), 0xEE) << "nothing drawn before column 0";
    EXPECT_EQ(pixel(352 + vicii.xscroll), 0xEE) << "nothing drawn after column 39";
  });
}

TEST_F(ModesTest, BackgroundThenForegroundEqualsFullLine) {
  each_mode([&](int m) {
    render_line();
    const std::vector<uint8_t> full = columns(), full_mask = mask();
    clear_line();
    std::memset(vicii_raster.fg_mask, 0x5A, sizeof vicii_raster.fg_mask);
    std::memset(vicii_raster.fg_mask, 0, VICII_MASK_LEAD);
    std::memset(vicii_raster.fg_mask + VICII_MASK_LEAD + 40, 0, VICII_MASK_SIZE - VICII_MASK_LEAD - 40);
    const vicii_mode_renderers &row = vicii_raster.mode_table[mode()];
    row.render_bg(0, 383);
    row.render_fg(0, 19);
    row.render_fg(20, 39);
    EXPECT_EQ(columns(), full) << "mode " << m;
    EXPECT_EQ(mask(), full_mask) << "mode " << m;
  });
}

TEST_F(ModesTest, CachedRedrawEqualsFullLine) {
  each_mode([&](int m) {
    render_line();
    const std::vector<uint8_t> full = columns(), full_mask = mask();
    clear_line();
    vicii_cache_line rec{};
    const vicii_mode_renderers &row = vicii_raster.mode_table[mode()];
    int first = 0, last = 39;
    EXPECT_EQ(row.cache_check(&rec, &first, &last, 1), 1);
    row.redraw_span(&rec, 0, 39);
    EXPECT_EQ(columns(), full) << "mode " << m;
    EXPECT_EQ(mask(rec.fg_mask), full_mask) << "mode " << m;
    first = 40, last = -1;
    EXPECT_EQ(row.cache_check(&rec, &first, &last, 0), 0) << "mode " << m << " unchanged";
  });
}

TEST_F(ModesTest, CellsOfTheDefinition) {
  // Multicolour text, colour 9, pattern $1B: bg bg, $D022 x2, $D023 x2, colour 1 x2; mask $0F.
  chargen[vicii.matrix_buf[0] * 8 + vicii.rc] = 0x1B;
  vicii.colour_buf[0] = 9;
  chargen[vicii.matrix_buf[1] * 8 + vicii.rc] = 0x1B;
  vicii.colour_buf[1] = 5;
  set_mode(1);
  render_line();
  const uint8_t mc[8] = {6, 6, 2, 2, 5, 5, 1, 1};
  for (int i = 0; i < 8; i++) EXPECT_EQ(pixel(32 + i), mc[i]) << i;
  EXPECT_EQ(vicii_raster.fg_mask[VICII_MASK_LEAD], 0x0F);
  // Colour 5: a hires cell in colour 5 with the pattern as its mask.
  for (int i = 0; i < 8; i++) EXPECT_EQ(pixel(40 + i), (0x1B >> (7 - i)) & 1 ? 5 : 6) << i;
  EXPECT_EQ(vicii_raster.fg_mask[VICII_MASK_LEAD + 1], 0x1B);

  // Extended colour, code $C1: glyph 1's pattern on $D024.
  SetUp();
  vicii.matrix_buf[2] = 0xC1;
  chargen[1 * 8 + vicii.rc] = 0x81;
  set_mode(4);
  render_line();
  EXPECT_EQ(pixel(48), vicii.colour_buf[2]);
  for (int i = 1; i < 7; i++) EXPECT_EQ(pixel(48 + i), 9) << i;
  EXPECT_EQ(pixel(55), vicii.colour_buf[2]);

  // Standard bitmap with VCBASE 1000: column 39's byte wraps to the area's start.
  SetUp();
  vicii.vcbase = 1000;
  set_mode(2);
  render_line();
  const int wrapped = (1000 * 8 + vicii.rc + 8 * 39) % 8192;
  EXPECT_LT(wrapped, 512);
  EXPECT_EQ(vicii_raster.fg_mask[VICII_MASK_LEAD + 39], main_ram[0x2000 + wrapped]);
}

TEST_F(ModesTest, CacheChecksWidenOnlyOverWhatChanged) {
  vicii_cache_line rec{};
  int first = 0, last = 39;
  const vicii_mode_renderers *t = vicii_raster.mode_table;
  // Text: only column 17's character changes.
  t[0].cache_check(&rec, &first, &last, 1);
  vicii.matrix_buf[17] ^= 0x40;
  first = 40, last = -1;
  EXPECT_EQ(t[0].cache_check(&rec, &first, &last, 0), 1);
  EXPECT_EQ(first, 17);
  EXPECT_EQ(last, 17);
  // Multicolour bitmap: one code changes in column 5, the whole line follows.
  rec = vicii_cache_line{};
  set_mode(3);
  first = 0, last = 39;
  t[3].cache_check(&rec, &first, &last, 1);
  vicii.matrix_buf[5] ^= 0x01;
  first = 40, last = -1;
  EXPECT_EQ(t[3].cache_check(&rec, &first, &last, 0), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 39);
  // Extended colour: same codes and colours, other character data.
  rec = vicii_cache_line{};
  set_mode(4);
  first = 0, last = 39;
  t[4].cache_check(&rec, &first, &last, 1);
  chargen[(vicii.matrix_buf[30] & 63) * 8 + vicii.rc] ^= 0xFF;
  first = 40, last = -1;
  EXPECT_EQ(t[4].cache_check(&rec, &first, &last, 0), 1);
  EXPECT_LE(first, 30);
  EXPECT_GE(last, 30);
  // An unchanged line's stored collisions reach the latches.
  rec.ss_collisions = 0x06;
  rec.sb_collisions = 0x01;
  vicii.ss_collisions = vicii.sb_collisions = 0;
  first = 40, last = -1;
  EXPECT_EQ(t[4].cache_check(&rec, &first, &last, 0), 0);
  EXPECT_EQ(vicii.ss_collisions, 0x06);
  EXPECT_EQ(vicii.sb_collisions, 0x01);
  // Idle: a new fill colour under the same idle byte and $D021 is a change.
  rec = vicii_cache_line{};
  vicii.draw_idle = 1;
  first = 0, last = 39;
  t[8].cache_check(&rec, &first, &last, 1);
  set_mode(2);
  first = 40, last = -1;
  EXPECT_EQ(t[8].cache_check(&rec, &first, &last, 0), 1);
}

}  // namespace
