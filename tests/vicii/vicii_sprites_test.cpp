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
