// Machine set-up: every component of the C64 in its fixed order, the Kernal
// trap tables of the serial bus and the tape, and the wiring between the main
// CPU, the memory map and the chips.
#include "c64/c64.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/cart_rom.h"
#include "c64/cia_c64.h"
#include "c64/expansion.h"
#include "c64/iecbus.h"
#include "c64/maincpu.h"
#include "chips/ciatimer.h"
#include "drive/drive.h"
#include "drive/drivecpu.h"
#include "media/attach.h"
#include "media/autostart.h"
#include "media/datasette.h"
#include "media/keybuf.h"
#include "media/serial_bus.h"
#include "media/tape.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"
#include "vicii/vicii.h"
#include "vicii/vicii_draw.h"

log_handle c64_log = LOG_NONE;

// Each row: name, the Kernal address patched, the resume address, the bytes
// expected there, the routine.
const kernal_trap c64_serial_traps[] = {
    {"SerialListen", 0xED24, 0xEDAB, {0x20, 0x97, 0xEE}, trap_serial_listen},
    {"SerialSaListen", 0xED36, 0xEDAB, {0x78, 0x20, 0x8E}, trap_serial_listen},
    {"SerialSendByte", 0xED40, 0xEDAB, {0x78, 0x20, 0x97}, trap_serial_send_byte},
    {"SerialReceiveByte", 0xEE13, 0xEDAB, {0x78, 0xA9, 0x00}, trap_serial_receive_byte},
    {"SerialReady", 0xEEA9, 0xEDAB, {0xAD, 0x00, 0xDD}, trap_serial_ready},
    {nullptr, 0, 0, {0, 0, 0}, nullptr},
};

const kernal_trap c64_tape_traps[] = {
    {"TapeFindHeader", 0xF72F, 0xF732, {0x20, 0x41, 0xF8}, trap_tape_find_header},
    {"TapeReceive", 0xF8A1, 0xFC93, {0x20, 0xBD, 0xFC}, trap_tape_receive},
    {nullptr, 0, 0, {0, 0, 0}, nullptr},
};

const tape_kernal_locations c64_tape_locations = {
    .buffer_pointer = 0xB2,
    .status = 0x90,
    .verify_flag = 0x93,
    .irq_save = 0x029F,
    .irq_value = 0,
    .start_address = 0xC1,
    .end_address = 0xAE,
    .keyboard_buffer = 0x0277,
    .keyboard_count = 0xC6,
};

namespace {

int ultimax_line() { return c64mem_ultimax; }
int romh_bank() { return c64mem_romh_bank; }

// What the CPU loop calls outside the CPU, and what the memory map and the
// CIAs call in the VIC-II. The memory map installs the video handlers into
// its page tables when it builds them, so this comes before the first reset.
void wire_machine() {
  maincpu_board.close_bus_channels = bus_units_close_channels;
  maincpu_board.reset_devices = c64_reset_devices;
  maincpu_board.datasette_reset = datasette_on_reset;
  maincpu_board.build_tables = c64mem_build_tables;
  maincpu_board.fill_power_on_ram = c64mem_fill_power_on_ram;
  maincpu_board.kernal_trap_allowed = c64mem_kernal_trap_allowed;

  c64mem_video.register_read = vicii_register_read;
  c64mem_video.register_peek = vicii_register_peek;
  c64mem_video.register_store = vicii_register_store;
  c64mem_video.colour_ram_read = vicii_colour_ram_read;
  c64mem_video.colour_ram_store = vicii_colour_ram_store;
  c64mem_video.ram_store = vicii_ram_store;
  c64mem_video.ram_store_page39 = vicii_ram_store_page39;
  c64mem_video.ram_store_page3f = vicii_ram_store_page3f;
  c64mem_video.select_bank = vicii_select_bank;
  cia_c64_video.set_vic_bank = c64mem_set_vic_bank;

  vicii_memory_links links = {};
  links.chargen_image = c64_chargen_image;
  links.rom_high = cart_rom_high;
  links.ultimax = ultimax_line;
  links.romh_bank = romh_bank;
  vicii_link_memory(links);
}

// The main CPU's link for the monitor: its registers and the memory unit. The
// monitor's bank command changes its bank.
monitor_cpu_link maincpu_monitor_link = {
    .registers = &maincpu_registers,
    .int_lines = &maincpu_int_lines,
    .clock = &maincpu_clock,
    .bank = 0,
    .bank_names = c64mem_monitor_bank_names,
    .bank_number = c64mem_monitor_bank_number,
    .read = c64mem_monitor_read,
    .read_quiet = c64mem_monitor_read_quiet,
    .store = c64mem_monitor_store,
    .set_watch_mode = c64mem_set_watch_mode,
    .pc_changed = nullptr,
};


// The hardware-level drives as the serial bus, the parallel cable and the
// drive core see each other.
int drive_enabled_of(int drive) { return drive_is_enabled(drive); }
int drive_type_of(int drive) { return drive_contexts[drive].type; }
void drive_execute(int drive, uint32_t main_clock) {
  if (drive_cpus[drive].execute) drive_cpus[drive].execute(main_clock);
}
int drive_cable_on(int drive) { return drive_is_enabled(drive) && drive_units[drive].parallel_cable; }
// The drive's own CPU instance, run straight from the bus: drive_execute
// without its look-up. Another processor put in its place has no runner.
int drive_runner_of(int drive, iecbus_drive_runner *out) {
  void (*const execute)(uint32_t) = drive_cpus[drive].execute;
  if (execute == nullptr || execute != drive_cpu_defaults[drive].execute) return -1;
  *out = {.execute = execute, .caught_up = &drivecpu_states[drive].synced_main_clock};
  return 0;
}

void wire_drives() {
  drivecpu_machine = {
      .main_clock = &maincpu_clock,
      .main_int_lines = &maincpu_int_lines,
      .fill_power_on_ram = c64mem_fill_power_on_ram,
  };
  // The drive CPUs' queues, guards and chips are set up once for the program.
  static bool cpus_set_up = false;
  if (!cpus_set_up) {
    drivecpu0_setup();
    drivecpu1_setup();
    cpus_set_up = true;
  }
  iecbus_drives.enabled = drive_enabled_of;
  iecbus_drives.type = drive_type_of;
  iecbus_drives.execute = drive_execute;
  iecbus_runners = {.stands_for = drive_execute, .runner = drive_runner_of};
  cia2_drives.parallel_cable_on = drive_cable_on;
  cia2_drives.execute = drive_execute;
  drive_machine_links links{
      .main_clock = &maincpu_clock,
      .offered_buses = iecbus_offered_buses,
  };
  iecbus_fill_drive_links(&links);
  drive_link_machine(links);
}

const autostart_config autostart_kernal = {
    .min_clock = 3 * C64_PAL_CYCLES_PER_SECOND,
    .may_switch_true_drive = 1,
    .blink_flag = 0xCC,
    .screen_line_pointer = 0xD1,
    .cursor_column = 0xD3,
    .line_length = 0xD5,
};

const keybuf_locations keyboard_buffer = {
    .buffer_address = 0x0277,
    .count_address = 0xC6,
    .buffer_size = 10,
    .min_clock = C64_PAL_CYCLES_PER_SECOND,
};

void vicii_store_catch_up(uint32_t write_cycles) { vicii_catch_up_store(write_cycles); }
void vicii_read_catch_up() { vicii_catch_up_read(); }

}  // namespace

void c64_wire_vicii(int (*end_frame)(int skipped)) {
  vicii.wiring = {
      .clk = &maincpu_clock,
      .pc = &maincpu_pc,
      .last_opcode = &maincpu_last_opcode,
      .rmw_flag = &maincpu_rmw_flag,
      .opcode_write_cycles = maincpu_opcode_write_cycles,
      .int_lines = &maincpu_int_lines,
      .int_source = MAINCPU_SOURCE_VICII,
      .alarms = &maincpu_alarms,
      .guard = &maincpu_clock_guard,
      .ram = main_ram,
      .set_extra_key_lines = cia1_set_extra_key_lines,
      .end_frame = end_frame,
  };
  // The VIC-II's catch-up before CIA1, CIA2 and SID accesses.
  cia_c64_video.catch_up_read = vicii_read_catch_up;
  cia_c64_video.catch_up_store = vicii_store_catch_up;
  cia_c64_video.latch_light_pen = vicii_latch_light_pen;
  if (!cia_c64_video.set_vic_bank) cia_c64_video.set_vic_bank = vicii_select_bank;
  sid_sync_video = vicii_sync_video;
}

int c64_setup_machine(const c64_host_steps &steps) {
  if (c64_log == LOG_NONE) c64_log = log_source_open("C64");
  maincpu_setup();
  c64_wire_media();
  wire_machine();
  // The expansion-port devices (REU, IEEE-488 interface, cartridge) fill
  // c64io_devices before the first reset.
  if (expansion_setup() < 0) return -1;
  if (c64mem_load_roms() < 0) return -1;
  kernal_traps_setup();
  bus_units_setup(c64_serial_traps);
  // The hardware-level drives' hooks for the units they can be.
  unit_attach_set_hooks(8, drive_insert_image, drive_remove_image);
  unit_attach_set_hooks(9, drive_insert_image, drive_remove_image);
  unit_attach_setup_all();
  tape_setup(&c64_tape_locations, c64_tape_traps);
  datasette_setup();
  // Without any drive ROM the machine runs with the serial traps alone; the
  // drive core has said which ROMs are missing.
  wire_drives();
  drive_init_units(C64_PAL_CYCLES_PER_SECOND, C64_NTSC_CYCLES_PER_SECOND);
  if (autostart_setup(autostart_kernal) < 0) return -1;
  c64_wire_vicii(steps.end_frame);
  if (vicii_setup() == nullptr) return -1;
  vicii_use_register_2f(0);
  cia1_enable_extra_keys(0);
  ciatimer_build_table();
  cia1_setup();
  cia2_setup();
  if (steps.setup_keyboard && steps.setup_keyboard() < 0) return -1;
  if (steps.setup_monitor) steps.setup_monitor();
  if (steps.setup_pacer) steps.setup_pacer(C64_FRAMES_PER_SECOND, C64_PAL_CYCLES_PER_SECOND, c64_frame_hook);
  sound_setup({
      .clk = &maincpu_clock,
      .rmw_flag = &maincpu_rmw_flag,
      .guard = &maincpu_clock_guard,
      .cycles_per_second = C64_PAL_CYCLES_PER_SECOND,
      .cycles_per_frame = C64_CYCLES_PER_FRAME,
  });
  keybuf_setup(keyboard_buffer);
  // The machine's menus come with the window's user interface (c64menu_setup).
  if (steps.setup_mouse) steps.setup_mouse();  // without a mouse the machine goes on
  return 0;
}

monitor_cpu_link *c64_monitor_link() { return &maincpu_monitor_link; }

uint32_t c64_cycles_per_second() { return C64_PAL_CYCLES_PER_SECOND; }
