// The VGA mode table through the VGAMode setting: each mode's size, and
// values outside the table refused with the mode left as it was.
#include <gtest/gtest.h>

#include "core/resources.h"
#include "platform/video.h"

namespace {

TEST(VgaMode, SizesFromTheTableAndOutsideValuesRefused) {
  resource_registry_init("C64");
  ASSERT_EQ(vga_register_settings(), 0);
  const struct {
    int mode, width, height;
  } modes[] = {{0, 320, 200}, {1, 360, 240}, {2, 360, 270}, {3, 376, 282}, {4, 400, 300}, {5, 640, 480}};
  for (const auto &m : modes) {
    ASSERT_EQ(resource_assign_int("VGAMode", m.mode), 0) << m.mode;
    int w = 0, h = 0;
    vga_mode_size(&w, &h);
    EXPECT_EQ(w, m.width) << m.mode;
    EXPECT_EQ(h, m.height) << m.mode;
  }
  for (int bad : {6, -1, 1 << 30}) EXPECT_LT(resource_assign_int("VGAMode", bad), 0) << bad;
  int w = 0, h = 0;
  vga_mode_size(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  ASSERT_EQ(resource_assign_int("VGAMode", 0), 0);
}

}  // namespace
