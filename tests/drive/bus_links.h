// Links the drives to the C64's serial bus and parallel cable, as the
// machine's set-up does, for tests that drive the chips without the machine.
#pragma once
#include "c64/iecbus.h"
#include "drive/drive.h"

inline void link_drives_to_the_c64_bus() {
  drive_machine_links links{};
  iecbus_fill_drive_links(&links);
  drive_link_machine(links);
}
