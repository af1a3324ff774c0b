// The media layer's links to this machine: the main CPU, the memory map, the
// ROM images and the machine's snapshot and tape calls.
#include "c64/c64.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "media/machine_links.h"

void c64_wire_media() {
  media_machine = {
      .clock = &maincpu_clock,
      .registers = &maincpu_registers,
      .int_lines = &maincpu_int_lines,
      .alarms = &maincpu_alarms,
      .ram = main_ram,
      .cpu_read = c64mem_cpu_read,
      .cpu_write = c64mem_cpu_write,
      .rom_peek = c64mem_rom_peek,
      .rom_poke = c64mem_rom_poke,
      .fill_power_on_ram = c64mem_fill_power_on_ram,
      .set_tape_switch = c64mem_set_tape_switch,
      .tape_read_edge = c64_tape_read_edge,
      .snapshot_check = c64_snapshot_check,
      .snapshot_load = c64_snapshot_load,
  };
}
