// The VIC-II's settings (CheckSsColl, CheckSbColl, PaletteFile, VideoCache)
// and their command-line options.
#include "core/cmdline.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/util.h"
#include "vicii/vicii_draw.h"

// Ties four settings to the resource system and the command line. A settings row gives a
// resource's name, default, variable and setter; the option rows change the same resources by
// name, so the spellings in both tables must agree. The integer setters just store their value,
// while the palette setter loads the file and refreshes what depends on the colours.
const char *const vicii_palette_names[16] = {
    "Black", "White",      "Red",       "Cyan",        "Purple",      "Green",
    "Blue",  "Yellow",     "Orange",    "Brown",       "Light Red",   "Dark Gray",
    "Medium Gray", "Light Green", "Light Blue", "Light Gray",
};

namespace {

int set_check_ss(int value) {
  vicii.check_ss_coll = value;
  return 0;
}
int set_check_sb(int value) {
  vicii.check_sb_coll = value;
  return 0;
}
int set_video_cache(int value) {
  vicii_raster.video_cache = value;
  return 0;
}

const resource_row settings[] = {
    resource_int("CheckSsColl", 1, &vicii.check_ss_coll, set_check_ss),
    resource_int("CheckSbColl", 1, &vicii.check_sb_coll, set_check_sb),
    resource_string("PaletteFile", "default", &vicii_raster.palette_file, vicii_set_palette_file),
    resource_int("VideoCache", 0, &vicii_raster.video_cache, set_video_cache),
    RESOURCE_END,
};

const option_row options[] = {
    option_set_value("-vcache", "VideoCache", 1, "Enable the video cache"),
    option_set_value("+vcache", "VideoCache", 0, "Disable the video cache"),
    option_set_value("-checksb", "CheckSbColl", 1, "Enable sprite-background collision registers"),
    option_set_value("+checksb", "CheckSbColl", 0, "Disable sprite-background collision registers"),
    option_set_value("-checkss", "CheckSsColl", 1, "Enable sprite-sprite collision registers"),
    option_set_value("+checkss", "CheckSsColl", 0, "Disable sprite-sprite collision registers"),
    option_set_arg("-palette", "PaletteFile", "<name>", "Specify palette file name"),
    OPTION_END,
};

}  // namespace

int vicii_register_resources() { return resource_table_register(settings); }

int vicii_register_options() { return cmdline_table_register(options); }

int vicii_set_palette_file(const char *name) {
  vicii_raster_state &R = vicii_raster;
  // Until vicii_setup has created the palette there is nothing to load into: the name is just
  // stored, and vicii_setup reads that file later.
  if (R.palette) {
    if (palette_read_file(name, R.palette) < 0) {
      log_err(LOG_MAIN, "Couldn't load palette `%s'.", name ? name : "");
      return -1;
    }
    if (R.window) vga_window_set_palette(R.window, R.palette, R.pixel_codes);
    vicii_rebuild_pixel_tables();
    vicii_build_colour_tables();
    vicii_install_modes();
  }
  // Reached after a successful load or when no palette exists yet, so a failed load returns -1
  // with the previous name still in place.
  str_assign(&R.palette_file, name);
  return 0;
}
