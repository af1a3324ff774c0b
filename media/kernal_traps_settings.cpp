// The NoTraps setting and its options.
#include "core/cmdline.h"
#include "core/resources.h"
#include "media/kernal_traps.h"

namespace {

// Ties NoTraps to a setter that patches or lifts the listed traps as soon as the value switches
// between zero and non-zero.
const resource_row traps_resources[] = {
    resource_int("NoTraps", 0, &kernal_traps_no_traps, kernal_traps_set_disabled),
    RESOURCE_END,
};

// The sense is inverted: "-traps" writes 0, which turns traps on.
const option_row traps_options[] = {
    option_set_value("-traps", "NoTraps", 0,
                     "Enable Kernal serial traps for fast serial/tape emulation"),
    option_set_value("+traps", "NoTraps", 1, "Do not install any Kernal traps"),
    OPTION_END,
};

}  // namespace

int kernal_traps_register_resources() { return resource_table_register(traps_resources); }

int kernal_traps_register_options() { return cmdline_table_register(traps_options); }
