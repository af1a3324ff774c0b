// The CIAs, the floppy controller and the job trap plugged into the boards of
// both drive CPUs, and the 1581's FLAG input into the serial-bus glue.
#include "drive/drive_cia.h"
#include "drive/drivecpu.h"
#include "drive/floppy_ctrl.h"

namespace {

struct board_chips {
  drivecpu_chip_slot cia1571, cia1581, floppy_ctrl;
};

const board_chips chips[DRIVE_COUNT] = {
    {
        .cia1571 = {cia1571d0_setup, cia1571d0_reset_state, cia1571d0_register_read,
                    cia1571d0_register_store},
        .cia1581 = {cia1581d0_setup, cia1581d0_reset_state, cia1581d0_register_read,
                    cia1581d0_register_store},
        .floppy_ctrl = {floppy_ctrl_d0_setup, floppy_ctrl_d0_reset_state,
                        floppy_ctrl_d0_register_read, floppy_ctrl_d0_register_store},
    },
    {
        .cia1571 = {cia1571d1_setup, cia1571d1_reset_state, cia1571d1_register_read,
                    cia1571d1_register_store},
        .cia1581 = {cia1581d1_setup, cia1581d1_reset_state, cia1581d1_register_read,
                    cia1581d1_register_store},
        .floppy_ctrl = {floppy_ctrl_d1_setup, floppy_ctrl_d1_reset_state,
                        floppy_ctrl_d1_register_read, floppy_ctrl_d1_register_store},
    },
};

}  // namespace

void drive_cia1581_pulse_flag(int drive) {
  if (drive == 0)
    cia1581d0_pulse_flag();
  else
    cia1581d1_pulse_flag();
}

namespace {

drivecpu_chip_slot &slot(int drive, drivecpu_chip chip) {
  return drivecpu_boards[drive].chips[static_cast<int>(chip)];
}

}  // namespace

void drive_cia_install_chips() {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    slot(d, drivecpu_chip::cia1571) = chips[d].cia1571;
    slot(d, drivecpu_chip::cia1581) = chips[d].cia1581;
    slot(d, drivecpu_chip::floppy_ctrl) = chips[d].floppy_ctrl;
    drivecpu_boards[d].job_trap = floppy_ctrl_job_trap;
    // A drive CPU set up before the slots were filled has its queue and guard:
    // the chips join them now (their set-ups run only once).
    if (drivecpu_states[d].alarms.name != nullptr) {
      chips[d].cia1571.setup();
      chips[d].cia1581.setup();
      chips[d].floppy_ctrl.setup();
    }
  }
}
