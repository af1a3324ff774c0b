// The SID settings and options. Every setter closes the sound device and the
// engine, so that the next catch-up reopens both with the new value.
#include "core/cmdline.h"
#include "core/resources.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"

int sid_filters = 1;
int sid_model = 0;
int sid_use_arcus = 0;

namespace {

int set_filters(int value) {
  sid_filters = value;
  sound_stop();
  return 0;
}

int set_model(int value) {
  sid_model = value;
  sound_stop();
  return 0;
}

int set_use_arcus(int value) {
  sid_use_arcus = value;
  sound_stop();
  return 0;
}

const resource_row sid_resources[] = {
    resource_int("SidFilters", 1, &sid_filters, set_filters),
    resource_int("SidModel", 0, &sid_model, set_model),
    resource_int("SidUseArcus", 0, &sid_use_arcus, set_use_arcus),
    RESOURCE_END,
};

const option_row sid_options[] = {
    option_set_arg("-sidmodel", "SidModel", "<model>", "Specify SID model (1: 8580, 0: 6581)"),
    option_set_value("-sidfilters", "SidFilters", 1, "Emulate SID filters"),
    option_set_value("+sidfilters", "SidFilters", 0, "Do not emulate SID filters"),
    option_set_value("-arcus", "SidUseArcus", 1, "Use Arcus emulation"),
    option_set_value("+arcus", "SidUseArcus", 0, "Use fast SID emulation"),
    OPTION_END,
};

}  // namespace

int sid_register_resources() { return resource_table_register(sid_resources); }

int sid_register_options() { return cmdline_table_register(sid_options); }
