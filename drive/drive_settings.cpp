// The drives' settings and command-line options.
#include "core/cmdline.h"
#include "core/resources.h"
#include "drive/drive.h"
#include "drive/driverom.h"

// Ties the drives' setting names and command-line switches to the variables behind them. An option
// row names a resource by string, and a resource row pairs that name with a default, the address
// of its variable and an apply function. The apply functions either hand the value to the drive
// core or check and store it themselves, returning 0 when they accept it and -1 when they refuse
// it. The state is shared with the rest of the drive code, and drive_snapshot_load assigns the two
// variables below directly, without going through the apply functions.
int drive_true_emulation = 0;
int drive_sync_factor = DRIVE_SYNC_PAL;

namespace {

// Both ends of the range are allowed. A refused policy leaves the old one in place, because the
// check comes before the store. The drive number is used as an index as it is, so callers must
// pass 0 or 1, as the two wrappers below do.
int set_extend_policy(int drive, int policy) {
  if (policy < DRIVE_EXTEND_NEVER || policy > DRIVE_EXTEND_ACCESS) return -1;
  drive_units[drive].extend_policy = policy;
  return 0;
}

// Index 0 is unit 8 and index 1 is unit 9. Type and idle method live in drive_contexts, cable and
// extend policy in drive_units, so a new row must point into the right array. RESOURCE_END has to
// stay last.
const resource_row drive_resources[] = {
    resource_int("DriveTrueEmulation", 0, &drive_true_emulation, apply_drive_true_emulation),
    resource_int("Drive8Type", DRIVE_TYPE_1541, &drive_contexts[0].type, apply_drive8_type),
    resource_int("Drive9Type", DRIVE_TYPE_NONE, &drive_contexts[1].type, apply_drive9_type),
    resource_int("Drive8ParallelCable", 0, &drive_units[0].parallel_cable, apply_drive8_parallel_cable),
    resource_int("Drive9ParallelCable", 0, &drive_units[1].parallel_cable, apply_drive9_parallel_cable),
    resource_int("Drive8ExtendImagePolicy", DRIVE_EXTEND_NEVER, &drive_units[0].extend_policy,
                 apply_drive8_extend_image_policy),
    resource_int("Drive9ExtendImagePolicy", DRIVE_EXTEND_NEVER, &drive_units[1].extend_policy,
                 apply_drive9_extend_image_policy),
    resource_int("Drive8IdleMethod", DRIVE_IDLE_TRAP_IDLE, &drive_contexts[0].idle_method,
                 apply_drive8_idle_method),
    resource_int("Drive9IdleMethod", DRIVE_IDLE_TRAP_IDLE, &drive_contexts[1].idle_method,
                 apply_drive9_idle_method),
    resource_int("DriveSyncFactor", DRIVE_SYNC_PAL, &drive_sync_factor, apply_drive_sync_factor),
    resource_string("DosName1541", "dos1541", &drive_rom_name_1541, apply_dos_name_1541),
    resource_string("DosName1541ii", "d1541II", &drive_rom_name_1541ii, apply_dos_name_1541ii),
    resource_string("DosName1571", "dos1571", &drive_rom_name_1571, apply_dos_name_1571),
    resource_string("DosName1581", "dos1581", &drive_rom_name_1581, apply_dos_name_1581),
    resource_string("DosName2031", "dos2031", &drive_rom_name_2031, apply_dos_name_2031),
    RESOURCE_END,
};

constexpr const char *TYPE_HELP = "Set drive type (0: no drive)";
constexpr const char *IDLE_HELP = "Set drive idling method (0: no traps, 1: skip cycles, 2: trap idle)";

// For the on/off settings, "-" stores 1 and "+" stores 0. The options -drivesync, -paldrive and
// -ntscdrive all set DriveSyncFactor.
const option_row drive_options[] = {
    option_set_value("-truedrive", "DriveTrueEmulation", 1, "Enable hardware-level emulation of disk drives"),
    option_set_value("+truedrive", "DriveTrueEmulation", 0, "Disable hardware-level emulation of disk drives"),
    option_set_arg("-drive8type", "Drive8Type", "<type>", TYPE_HELP),
    option_set_arg("-drive9type", "Drive9Type", "<type>", TYPE_HELP),
    option_set_value("-parallel8", "Drive8ParallelCable", 1, "Enable SpeedDOS-compatible parallel cable"),
    option_set_value("+parallel8", "Drive8ParallelCable", 0, "Disable SpeedDOS-compatible parallel cable"),
    option_set_value("-parallel9", "Drive9ParallelCable", 1, "Enable SpeedDOS-compatible parallel cable"),
    option_set_value("+parallel9", "Drive9ParallelCable", 0, "Disable SpeedDOS-compatible parallel cable"),
    option_set_arg("-drive8idle", "Drive8IdleMethod", "<method>", IDLE_HELP),
    option_set_arg("-drive9idle", "Drive9IdleMethod", "<method>", IDLE_HELP),
    option_set_arg("-drivesync", "DriveSyncFactor", "<value>", "Set drive sync factor to <value>"),
    option_set_value("-paldrive", "DriveSyncFactor", DRIVE_SYNC_PAL, "Use PAL drive sync factor"),
    option_set_value("-ntscdrive", "DriveSyncFactor", DRIVE_SYNC_NTSC, "Use NTSC drive sync factor"),
    option_set_arg("-dos1541", "DosName1541", "<name>", "Specify name of 1541 DOS ROM image name"),
    option_set_arg("-dos1541II", "DosName1541II", "<name>", "Specify name of 1541-II DOS ROM image name"),
    option_set_arg("-dos1571", "DosName1571", "<name>", "Specify name of 1571 DOS ROM image name"),
    option_set_arg("-dos1581", "DosName1581", "<name>", "Specify name of 1581 DOS ROM image name"),
    option_set_arg("-dos2031", "DosName2031", "<name>", "Specify name of 2031 DOS ROM image name"),
    OPTION_END,
};

}  // namespace

int drive_register_resources() { return resource_table_register(drive_resources); }
int drive_register_options() { return cmdline_table_register(drive_options); }

// Stores nothing itself: the drive core's result is passed back as the outcome, as in the two type
// functions that follow.
int apply_drive_true_emulation(int flag) { return drive_set_true_emulation(flag); }
int apply_drive8_type(int type) { return drive_set_type(0, type); }
int apply_drive9_type(int type) { return drive_set_type(1, type); }

// Keeps the flag exactly as given, without reducing it to 0 or 1, and cannot fail.
int apply_drive8_parallel_cable(int flag) {
  drive_units[0].parallel_cable = flag;
  return 0;
}

int apply_drive9_parallel_cable(int flag) {
  drive_units[1].parallel_cable = flag;
  return 0;
}

int apply_drive8_extend_image_policy(int policy) { return set_extend_policy(0, policy); }
int apply_drive9_extend_image_policy(int policy) { return set_extend_policy(1, policy); }

int apply_drive_sync_factor(int value) {
  // The PAL and NTSC constants pass whatever their sign; any other value must be above zero, so 1
  // is accepted.
  if (value != DRIVE_SYNC_PAL && value != DRIVE_SYNC_NTSC && value <= 0) return -1;
  // Stored before the rebuild, which takes no argument and so has to find the new factor in the
  // variable.
  drive_sync_factor = value;
  drive_rebuild_sync_from_setting();
  return 0;
}
