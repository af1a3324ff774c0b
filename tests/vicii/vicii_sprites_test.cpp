// The sprite painter: shapes, positions, priority among sprites and against
// the foreground, and both collision kinds, as a table of cases over one line.
#include "draw_fixture.h"
#include "vicii/vicii_internal.h"

namespace {

struct sprite_setup {
  int n;
  int x;           // line x
  uint8_t data[3];
  int colour;
  bool multicolour = false, expand = false, behind = false;
};

class SpritesTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    for (vicii_sprite &s : vicii.sprites) s = vicii_sprite{};
    std::memset(vicii.sprite_data, 0, 32);
    vicii.sprite_mc1 = 10;
    vicii.sprite_mc2 = 13;
    // A character background of one set pixel: column 10's pattern is $80 (x 112).
    std::memset(vicii_raster.fg_mask, 0, sizeof vicii_raster.fg_mask);
    clear_line(0);
    vicii_raster.fg_mask[VICII_MASK_LEAD + 10] = 0x80;
  }
  void add(const sprite_setup &s) {
    vicii_sprite &r = vicii.sprites[s.n];
    r.x = s.x;
    r.colour = s.colour;
    r.multicolour = s.multicolour;
    r.x_expand = s.expand;
    r.in_background = s.behind;
    std::memcpy(vicii.sprite_data + 4 * s.n, s.data, 3);
    vicii.sprite_dma |= static_cast<uint8_t>(1 << s.n);
  }
};

TEST_F(SpritesTest, PriorityAndCollisionTable) {
  struct row {
    const char *name;
    std::vector<sprite_setup> sprites;
    int probe_x, probe_colour;  // pixel expected at probe_x
    uint8_t ss, sb;             // line collision bits
  } rows[] = {
      {"overlap by one pixel", {{0, 200, {0x00, 0x00, 0x01}, 1}, {1, 223, {0x80, 0, 0}, 2}}, 223, 1, 0x03, 0},
      {"no overlap", {{0, 200, {0x00, 0x00, 0x01}, 1}, {1, 224, {0x80, 0, 0}, 2}}, 224, 2, 0, 0},
      {"behind the character", {{3, 112, {0x80, 0, 0}, 7, false, false, true}}, 112, 0, 0, 0x08},
      {"in front of the character", {{3, 112, {0x80, 0, 0}, 7}}, 112, 7, 0, 0x08},
      {"behind and in front at one pixel",
       {{2, 112, {0x80, 0, 0}, 7, false, false, true}, {5, 112, {0x80, 0, 0}, 3}}, 112, 0, 0x24, 0x24},
      {"higher number under lower", {{6, 150, {0xFF, 0, 0}, 4}, {1, 150, {0xFF, 0, 0}, 8}}, 150, 8, 0x42, 0},
      {"register x 500 wraps to x 4", {{4, 500 - 496, {0x80, 0, 0}, 5}}, 4, 5, 0, 0},
      {"hidden at 384", {{4, 384, {0xFF, 0xFF, 0xFF}, 5}}, 383, 0, 0, 0},
      {"x-expanded doubles", {{0, 300, {0x40, 0, 0}, 9, false, true}}, 303, 9, 0, 0},
      {"x-expanded gap", {{0, 300, {0x40, 0, 0}, 9, false, true}}, 301, 0, 0, 0},
  };
  for (const row &r : rows) {
    SetUp();
    for (const sprite_setup &s : r.sprites) add(s);
    vicii_paint_sprites();
    EXPECT_EQ(pixel(r.probe_x), r.probe_colour) << r.name;
    EXPECT_EQ(vicii.line_ss_collisions, r.ss) << r.name;
    EXPECT_EQ(vicii.line_sb_collisions, r.sb) << r.name;
    EXPECT_EQ(vicii.ss_collisions, r.ss) << r.name << ": latched";
    EXPECT_EQ(vicii.sb_collisions, r.sb) << r.name << ": latched";
  }
}

TEST_F(SpritesTest, MulticolourPairs) {
  add({0, 100, {0x55, 0xAA, 0xFF}, 3, true});
  vicii_paint_sprites();
  for (int k = 0; k < 8; k++) EXPECT_EQ(pixel(100 + k), 10) << k;
  for (int k = 8; k < 16; k++) EXPECT_EQ(pixel(100 + k), 3) << k;
  for (int k = 16; k < 24; k++) EXPECT_EQ(pixel(100 + k), 13) << k;
  EXPECT_EQ(pixel(124), 0);
}

// Every pixel of a sprite, in a table per shape: x-expanded multicolour
// pairs cover four pixels; an x-expanded bit next to a byte boundary of the
// data lands on both sides of an eight-pixel group; a lower-numbered sprite
// hides a higher one only at its opaque pixels, not over its whole width.
TEST_F(SpritesTest, ShapesPixelByPixel) {
  struct row {
    const char *name;
    std::vector<sprite_setup> sprites;
    int from;
    std::vector<int> pixels;  // colours from x `from` on
  } rows[] = {
      {"multicolour x-expanded",
       {{0, 200, {0x1B, 0xE4, 0x00}, 3, true, true}},
       200,
       {0, 0, 0, 0, 10, 10, 10, 10, 3, 3, 3, 3, 13, 13, 13, 13,
        13, 13, 13, 13, 3, 3, 3, 3, 10, 10, 10, 10, 0, 0, 0, 0, 0}},
      {"x-expanded across a data byte",
       {{0, 200, {0x01, 0x80, 0x01}, 9, false, true}},
       212,
       {0, 0, 9, 9, 9, 9, 0, 0}},
      {"x-expanded last data bit", {{0, 200, {0x00, 0x00, 0x01}, 9, false, true}}, 244, {0, 0, 9, 9, 0}},
      {"higher sprite through a lower one's gaps",
       {{0, 150, {0x80, 0x00, 0x01}, 4}, {1, 150, {0xFF, 0xFF, 0xFF}, 8}},
       150,
       {4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4, 0}},
      {"multicolour covers with pair 01 alone",
       {{0, 150, {0x40, 0, 0}, 4, true}, {1, 150, {0xFF, 0, 0}, 8}},
       150,
       {10, 10, 8, 8, 8, 8, 8, 8, 0}},
  };
  for (const row &r : rows) {
    SetUp();
    for (const sprite_setup &s : r.sprites) add(s);
    vicii_paint_sprites();
    for (size_t k = 0; k < r.pixels.size(); k++)
      EXPECT_EQ(pixel(r.from + static_cast<int>(k)), r.pixels[k]) << r.name << ": x " << r.from + k;
  }
}

// The painter's rules one pixel at a time: pixel k of sprite n at line x + k,
// drawn where no lower-numbered sprite has an opaque pixel and, behind the
// background, where the foreground bit is clear.
struct model_result {
  std::vector<uint8_t> row;
  uint8_t ss = 0, sb = 0;
};

model_result paint_by_pixels(std::vector<uint8_t> row, const uint8_t *mask) {
  model_result out;
  uint8_t occupancy[480] = {};
  for (int n = 0; n < 8; n++) {
    const vicii_sprite &s = vicii.sprites[n];
    if (!((vicii.sprite_dma >> n) & 1) || s.x > 383) continue;
    const uint8_t *d = vicii.sprite_data + 4 * n;
    const uint32_t bits = (static_cast<uint32_t>(d[0]) << 16) | (d[1] << 8) | d[2];
    const int width = s.x_expand ? 48 : 24;
    uint8_t collected = 0;
    for (int k = 0; k < width; k++) {
      const int j = s.x_expand ? k / 2 : k;  // unexpanded pixel
      int colour = -1;
      if (s.multicolour) {
        const int pair = (bits >> (22 - 2 * (j / 2))) & 3;
        const int colours[4] = {-1, vicii.sprite_mc1, s.colour, vicii.sprite_mc2};
        colour = colours[pair];
      } else if ((bits >> (23 - j)) & 1) {
        colour = s.colour;
      }
      if (colour < 0) continue;
      const int x = s.x + k;
      const int u = x - vicii.xscroll - 32 + 8 * VICII_MASK_LEAD;
      const bool fg = (mask[u / 8] >> (7 - u % 8)) & 1;
      if (fg && !vicii.idle_state) out.sb = static_cast<uint8_t>(out.sb | (1 << n));
      uint8_t &o = occupancy[x + 48];
      if (!o && !(s.in_background && fg)) row[x + VICII_LINE_X0] = static_cast<uint8_t>(colour);
      collected |= o;
      o = static_cast<uint8_t>(o | (1 << n));
    }
    if (collected) out.ss = static_cast<uint8_t>(out.ss | collected | (1 << n));
  }
  out.row = std::move(row);
  return out;
}

// Random lines of eight sprites of every shape, packed together and near
// both ends of the line, over a random foreground: the painter gives the
// model's row and collisions, and the collisions-only form the same
// sprite-sprite bits with the row untouched.
TEST_F(SpritesTest, RandomLinesAsPixelByPixel) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  const int32_t ends[] = {-47, -40, -1, 0, 7, 336, 340, 370, 383, 384};
  for (int trial = 0; trial < 2000; trial++) {
    for (vicii_sprite &s : vicii.sprites) s = vicii_sprite{};
    vicii.sprite_dma = 0;
    vicii.ss_collisions = vicii.sb_collisions = 0;
    vicii.xscroll = static_cast<int32_t>(next() % 8);
    vicii.idle_state = (next() % 8) == 0;
    vicii.sprite_mc1 = static_cast<int32_t>(next() % 16);
    vicii.sprite_mc2 = static_cast<int32_t>(next() % 16);
    for (int c = 0; c < 40; c++) vicii_raster.fg_mask[VICII_MASK_LEAD + c] = static_cast<uint8_t>(next());
    // Most sprites within 60 pixels of one another, so that they overlap.
    const int32_t base = static_cast<int32_t>(next() % 400) - 47;
    for (int n = 0; n < 8; n++) {
      const uint32_t r = next();
      int32_t x = (r & 3) == 0 ? ends[(r >> 2) % 10] : base + static_cast<int32_t>((r >> 2) % 60);
      if (x > 383) x = 384;
      add({n, x,
           {static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next())},
           static_cast<int>(next() % 16), (r & 0x100) != 0, (r & 0x200) != 0, (r & 0x400) != 0});
      if (r & 0x800) vicii.sprite_dma &= static_cast<uint8_t>(~(1 << n));
    }
    for (int i = 0; i < VICII_BUFFER_WIDTH; i++)
      vicii_raster.frame_buffer->line[LINE][i] = static_cast<uint8_t>(next());
    const uint8_t *row = vicii_raster.frame_buffer->line[LINE];
    const std::vector<uint8_t> before(row, row + VICII_BUFFER_WIDTH);
    const model_result want = paint_by_pixels(before, vicii_raster.fg_mask);
    vicii_paint_sprites();
    const std::vector<uint8_t> got(row, row + VICII_BUFFER_WIDTH);
    ASSERT_EQ(got, want.row) << "trial " << trial;
    ASSERT_EQ(vicii.line_ss_collisions, want.ss) << "trial " << trial;
    ASSERT_EQ(vicii.line_sb_collisions, want.sb) << "trial " << trial;
    ASSERT_EQ(vicii.ss_collisions, want.ss) << "trial " << trial;
    ASSERT_EQ(vicii.sb_collisions, want.sb) << "trial " << trial;

    std::memcpy(vicii_raster.frame_buffer->line[LINE], before.data(), before.size());
    vicii.ss_collisions = vicii.sb_collisions = 0;
    vicii_sprite_collisions_only();
    ASSERT_EQ(std::vector<uint8_t>(row, row + VICII_BUFFER_WIDTH), before) << "trial " << trial;
    ASSERT_EQ(vicii.line_ss_collisions, want.ss) << "collisions only, trial " << trial;
    ASSERT_EQ(vicii.line_sb_collisions, 0) << "collisions only, trial " << trial;
    ASSERT_EQ(vicii.ss_collisions, want.ss) << "collisions only, trial " << trial;
  }
}

TEST_F(SpritesTest, ForegroundFollowsXscroll) {
  vicii.xscroll = 3;  // the set mask pixel of column 10 moves to x 115
  add({3, 112, {0xF0, 0, 0}, 7, false, false, true});
  vicii_paint_sprites();
  EXPECT_EQ(pixel(112), 7);
  EXPECT_EQ(pixel(115), 0);
  EXPECT_EQ(vicii.line_sb_collisions, 0x08);
}

TEST_F(SpritesTest, IdleRegistersNoBackgroundCollision) {
  vicii.idle_state = 1;
  add({3, 112, {0x80, 0, 0}, 7, false, false, true});
  vicii_paint_sprites();
  EXPECT_EQ(pixel(112), 0) << "still hidden by the idle pattern";
  EXPECT_EQ(vicii.line_sb_collisions, 0);
}

TEST_F(SpritesTest, CollisionsOnlyDrawsNothingAndSeesNoForeground) {
  add({3, 112, {0x80, 0, 0}, 7});
  add({4, 112, {0x80, 0, 0}, 8});
  vicii_sprite_collisions_only();
  EXPECT_EQ(pixel(112), 0);
  EXPECT_EQ(vicii.line_ss_collisions, 0x18);
  EXPECT_EQ(vicii.line_sb_collisions, 0);
}

TEST_F(SpritesTest, FarPositionsStayInTheRow) {
  // Wrapped far left and expanded far right: pixels land in the row's side columns.
  add({0, -47, {0xFF, 0xFF, 0xFF}, 1, false, true});
  add({1, 383, {0xFF, 0xFF, 0xFF}, 2, false, true});
  vicii_paint_sprites();
  EXPECT_EQ(vicii_raster.frame_buffer->line[LINE][VICII_LINE_X0 - 47], 1);
  EXPECT_EQ(vicii_raster.frame_buffer->line[LINE][VICII_LINE_X0 + 430], 2);
}

TEST_F(SpritesTest, SpriteXPlacement) {
  // Register x 500 starts at line x 4; 505 is not drawn.
  vicii.skip_frame = 1;
  vicii_place_sprite_x(2, 500, 0);
  EXPECT_EQ(vicii.sprites[2].x, 4);
  vicii_place_sprite_x(2, 505, 0);
  EXPECT_EQ(vicii.sprites[2].x, 384);
  vicii.skip_frame = 0;
}

}  // namespace
