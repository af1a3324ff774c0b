// The lists of settings tables and option tables of the machine and the host,
// registered by start-up in its registration steps.
#include "app/startup.h"

#include "c64/c64.h"
#include "c64/c64rom.h"
#include "c64/expansion.h"
#include "drive/drive.h"
#include "media/kernal_traps.h"
#include "platform/keyboard_c64.h"
#include "platform/pacer.h"
#include "platform/video.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"
#include "vicii/vicii_draw.h"

namespace {

typedef int (*register_step)();

// The mouse's tables are registered once, by start-up itself: a second
// registration would list each of its settings and options twice.
const register_step resource_steps[] = {
    kernal_traps_register_resources,
    pacer_register_settings,
    vga_register_settings,
    c64mem_register_resources,
    vicii_register_resources,
    sound_register_resources,
    sid_register_resources,
    keyboard_register_settings,
    drive_register_resources,
    expansion_register_resources,  // the REU and the cartridge
};

const register_step option_steps[] = {
    kernal_traps_register_options,
    pacer_register_options,
    vga_register_options,
    c64mem_register_options,
    vicii_register_options,
    sound_register_options,
    sid_register_options,
    keyboard_register_options,
    drive_register_options,
    expansion_register_options,
};

template <size_t N>
int run_all(const register_step (&steps)[N]) {
  for (register_step step : steps)
    if (step() < 0) return -1;
  return 0;
}

}  // namespace

int app_register_machine_settings() { return run_all(resource_steps); }

int app_register_machine_options() { return run_all(option_steps); }
