// The reset chain, power-up, the RESTORE key and the machine's exit.
#include "c64/c64.h"
#include "c64/c64rom.h"
#include "c64/cia_c64.h"
#include "c64/expansion.h"
#include "c64/maincpu.h"
#include "drive/drive.h"
#include "media/autostart.h"
#include "media/serial_bus.h"
#include "media/zfile.h"
#include "sound/sid/sid.h"
#include "vicii/vicii.h"

void c64_reset_devices() {
  cia1_reset_state();
  cia2_reset_state();
  sid_clear_registers();
  expansion_reset();  // the TPI of the IEEE-488 interface, the REU, the cartridge
  vicii_reset_state();
  autostart_after_reset();
  drive_reset_both();
}

void c64_cold_start() {
  c64mem_fill_power_on_ram();
  maincpu_int_lines.pending |= PENDING_RESET;
}

int c64_set_restore_nmi(int pressed) {
  const bool holds = interrupt_source_nmi(&maincpu_int_lines, MAINCPU_SOURCE_RESTORE) != 0;
  if (pressed && !holds)
    set_nmi(&maincpu_int_lines, MAINCPU_SOURCE_RESTORE, 1, maincpu_clock);
  else if (!pressed && holds)
    set_nmi(&maincpu_int_lines, MAINCPU_SOURCE_RESTORE, 0, maincpu_clock);
  return 1;
}

void c64_close_down() {
  bus_unit_detach(-1);
  expansion_shutdown();
  // Whatever is still open through the compressed-file layer is packed back
  // and its temporary copy removed.
  zfile_close_all();
}
