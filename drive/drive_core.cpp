// The drive core: start-up, models, activation, image binding, the per-frame
// catch-up, clock rebasing and the indicators of the two hardware-level drives.
#include <cstring>

#include "core/alarm.h"
#include "core/clkguard.h"
#include "core/interrupt.h"
#include "drive/drive.h"
#include "drive/drive_cia.h"
#include "drive/drive_via.h"
#include "drive/drivecpu.h"
#include "drive/driverom.h"
#include "drive/floppy_ctrl.h"
#include "drive/g64.h"
#include "drive/rotation.h"
#include "media/ieee488.h"
#include "media/serial_bus.h"
#include "media/vdrive.h"

// Runs the two hardware-level drives as arrays indexed by drive number: drive_units holds disk and
// head state, drive_contexts what the drive CPU sees, and drive_cpus the calls into each
// processor. Settings may come before start-up; they then only record a type and an enable flag,
// and drive_init_units later loads the ROMs, fills the records and activates the drives flagged
// on. An image enters through drive_insert_image, which makes GCR tracks of it, and leaves through
// drive_remove_image, which first writes a changed track back. drive_catch_up_all and
// drive_per_frame pass the main clock to the enabled drives.
drive_unit drive_units[DRIVE_COUNT];
constexpr drive_cpu_calls drive_cpu_defaults[DRIVE_COUNT] = {
    {
        .execute = drivecpu0_execute,
        .build_sync_tables = drivecpu0_build_sync_tables,
        .skip_stale_cycles = drivecpu0_skip_stale_cycles,
        .align_clock = drivecpu0_align_clock,
        .rebase_main_clock = drivecpu0_rebase_main_clock,
        .switch_type = drivecpu0_switch_type,
        .reset = drivecpu0_reset,
        .on_disable = drivecpu0_on_disable,
        .clock = &drivecpu_clock[0],
        .guard = &drivecpu_states[0].guard,
        .alarms = &drivecpu_states[0].alarms,
        .int_lines = &drivecpu_states[0].int_lines,
    },
    {
        .execute = drivecpu1_execute,
        .build_sync_tables = drivecpu1_build_sync_tables,
        .skip_stale_cycles = drivecpu1_skip_stale_cycles,
        .align_clock = drivecpu1_align_clock,
        .rebase_main_clock = drivecpu1_rebase_main_clock,
        .switch_type = drivecpu1_switch_type,
        .reset = drivecpu1_reset,
        .on_disable = drivecpu1_on_disable,
        .clock = &drivecpu_clock[1],
        .guard = &drivecpu_states[1].guard,
        .alarms = &drivecpu_states[1].alarms,
        .int_lines = &drivecpu_states[1].int_lines,
    },
};
// The copy that gets called. Its initialiser is a constant expression, so the table is filled
// before any dynamic initialiser runs. An entry may be null: the code here tests each one before
// using it.
drive_cpu_calls drive_cpus[DRIVE_COUNT] = {drive_cpu_defaults[0], drive_cpu_defaults[1]};
drive_indicator_calls drive_indicators = {};
drive_machine_links drive_links = {};

namespace {

// Set once the ROMs are loaded and cleared by drive_core_forget. While it is false drive_activate
// returns -1, and drive_change_type takes a known model without asking for its ROM.
bool core_ready = false;
// Start-up ran and found no ROM at all: no drive can ever run.
bool init_failed = false;
// Stays true through drive_core_forget, which keeps the log handles, so a second start-up does not
// open the logs again.
bool logs_opened = false;
log_handle core_log = LOG_NONE;
// Main CPU cycles per second, given at start-up. While they are 0 the PAL and NTSC rebuilds do
// nothing, which also avoids a division by zero.
uint32_t pal_cycles = 0;
uint32_t ntsc_cycles = 0;
int led_colours[DRIVE_COUNT] = {0, 0};
// The drive clocks while no drive processor supplies its own.
uint32_t spare_clocks[DRIVE_COUNT] = {0, 0};

constexpr uint32_t FACTOR_ONE = 1u << 16;  // 16.16 fixed point

// Unit 8 gives drive 0 and unit 9 drive 1; any other unit gives -1, which callers must test before
// indexing.
int drive_of_unit(int unit) {
  const int drive = unit - DRIVE_FIRST_UNIT;
  return drive >= 0 && drive < DRIVE_COUNT ? drive : -1;
}

bool valid_drive(int drive) { return drive >= 0 && drive < DRIVE_COUNT; }

// Reads 0 before drive_init_units has pointed the unit at a clock, so an image inserted that early
// gets an attach stamp of 0.
uint32_t clock_of(const drive_unit &unit) { return unit.clk != nullptr ? *unit.clk : 0; }

uint32_t main_clock() { return drive_links.main_clock != nullptr ? *drive_links.main_clock : 0; }

void pick_writer() {
  if (drive_links.pick_c64_writer) drive_links.pick_c64_writer();
}

int colour_of_type(int type) {
  return type == DRIVE_TYPE_1541II || type == DRIVE_TYPE_1581 ? 1 : 0;
}

// Bit d stands for drive d: with only unit 9 enabled the mask is 2, with both drives 3.
int enabled_mask() {
  int mask = 0;
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_contexts[d].enabled) mask |= 1 << d;
  return mask;
}

// The -1 marks what is on display as unknown, so the next drive_refresh_indicators sends LED and
// track again even if neither has changed.
void force_indicator_resend() {
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_contexts[d].enabled) drive_units[d].shown_led = drive_units[d].shown_half_track = -1;
}

void announce_leds() {
  if (drive_indicators.enable_leds) drive_indicators.enable_leds(enabled_mask(), led_colours);
}

// Leaves the type, the enable flag and the bound image alone, because the settings may have filled
// them before start-up. It does clear gcr_present, so it must run before drive_activate inserts
// the bound image again.
void start_record(int drive) {
  drive_unit &unit = drive_units[drive];
  drive_context &ctx = drive_contexts[drive];
  unit.track_data = unit.gcr_data[0];
  ctx.byte_ready = 1;
  unit.track_dirty = 0;
  unit.write_byte = DRIVE_WRITE_BYTE_START;
  unit.attach_clk = unit.detach_clk = unit.reattach_clk = 0;
  unit.rot_frac = 0;
  unit.read_mode = 1;
  ctx.clk_mult = 1;
  unit.bit_count = 0;
  unit.mode_change_pending = 0;
  unit.rot_last_clk = 0;
  unit.wp_flip_once = 0;
  unit.shown_led = unit.shown_half_track = 0;
  unit.side = 0;
  unit.gcr_present = 0;
  unit.read_only = 0;
  unit.rot_table = unit.rot_tables[0];
  // Tracks 43-70 are sized too: a 1571 may turn side 1 before any disk is in.
  drive_size_tracks_default(&unit);
  drive_place_head(DRIVE_START_HALF_TRACK, &unit);
  led_colours[drive] = 0;
}

// An insertion whose disk cannot be read: the disk-image layer refuses the
// attachment, so the drive must not keep the image either.
int insertion_failed(drive_unit &unit) {
  unit.image = nullptr;
  return -1;
}

// ATN on the IEEE-488 bus, to drive 0's or 1's bus VIA.
void bus_via_ieee_atn(int drive, int level) {
  if (drive == 0)
    via1d0_set_ieee_atn(level);
  else
    via1d1_set_ieee_atn(level);
}

void run_cpu(int drive, uint32_t clock) {
  if (drive_cpus[drive].execute) drive_cpus[drive].execute(clock);
}

}  // namespace

// Opens the log on first use, so functions that can run before drive_init_units may call it too.
log_handle drive_core_log() {
  if (core_log == LOG_NONE) core_log = log_source_open("Drive");
  return core_log;
}

// The links are copied, so changing the caller's struct afterwards has no effect. While a link is
// null its users do without: main_clock() reads 0 and pick_writer() does nothing.
void drive_link_machine(const drive_machine_links &links) {
  drive_links = links;
  drive_g64_install_hooks();
  ieee_drives = {.enabled = drive_is_enabled, .via_atn = bus_via_ieee_atn};
}

int drive_core_is_ready() { return core_ready ? 1 : 0; }

// A call after a successful start returns 0 and changes nothing. If no ROM loads it returns -1
// with core_ready still false, so a later call goes through the whole start-up again.
int drive_init_units(uint32_t pal_cycles_per_second, uint32_t ntsc_cycles_per_second) {
  if (core_ready) return 0;
  // The 1571 and 1581 chips on both boards before the first type switch maps them.
  drive_cia_install_chips();
  pal_cycles = pal_cycles_per_second;
  ntsc_cycles = ntsc_cycles_per_second;
  if (!logs_opened) {
    drive_contexts[0].log = log_source_open("Drive 8");
    drive_contexts[1].log = log_source_open("Drive 9");
    drive_core_log();
    logs_opened = true;
  }
  // Done before the ROMs are tried, so each unit has a valid clock pointer even when start-up
  // fails below.
  for (int d = 0; d < DRIVE_COUNT; d++) {
    drive_units[d].clk = drive_cpus[d].clock != nullptr ? drive_cpus[d].clock : &spare_clocks[d];
    *drive_units[d].clk = 0;
  }
  if (drive_load_dos_roms() < 0) {
    // The settings may have switched drives on before start-up; none can run.
    init_failed = true;
    for (drive_context &ctx : drive_contexts) ctx.enabled = 0;
    pick_writer();
    return -1;
  }
  // Neither drive has run yet, so neither may hold a bus line low.
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_links.release_bus_outputs) drive_links.release_bus_outputs(d);
  log_info(core_log, "Finished loading ROM images.");
  // Must be set before the drive_activate calls below, which would otherwise return -1 and leave
  // the enabled drives without their disks.
  core_ready = true;
  for (int d = 0; d < DRIVE_COUNT; d++) drive_install_rom(d);
  // The drive number travels inside the hook's data pointer; drive_clk_overflow_callback casts it
  // back, so the pointer must not be dereferenced.
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_cpus[d].guard != nullptr)
      clock_guard_add_hook(drive_cpus[d].guard, drive_clk_overflow_callback,
                           reinterpret_cast<void *>(static_cast<intptr_t>(d)));
  for (int d = 0; d < DRIVE_COUNT; d++) start_record(d);
  // Comes after drive_install_rom has filled the ROM copies, the order drive_set_type keeps as
  // well.
  for (int d = 0; d < DRIVE_COUNT; d++) drive_patch_rom_traps(d);
  for (int d = 0; d < DRIVE_COUNT; d++) {
    drive_restart_rotation(DRIVE_ROT_1MHZ, d);
    drivecpu_boards[d].spin_disk = drive_spin_disk_context;
  }
  // The VIAs on the drive CPUs' boards before the memory maps are built.
  drive_vias_setup();
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_cpus[d].switch_type) drive_cpus[d].switch_type(drive_contexts[d].type);
  drive_rebuild_sync_from_setting();
  // For these drives an earlier drive_activate returned -1 because the core was not ready; their
  // images are turned into tracks only now.
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_contexts[d].enabled) drive_activate(d);
  // The settings switched drives on before the machine was linked: the C64's
  // bus writer is chosen for them now.
  pick_writer();
  return 0;
}

// Does not look at the enable flags: a drive that is switched off has its CPU reset too.
void drive_reset_both() {
  for (const drive_cpu_calls &cpu : drive_cpus)
    if (cpu.reset) cpu.reset();
}

// An out-of-range drive number counts as not enabled, so callers need not check it first.
int drive_is_enabled(int drive) { return valid_drive(drive) && drive_contexts[drive].enabled ? 1 : 0; }

int drive_type_is_known(int type) {
  switch (type) {
    case DRIVE_TYPE_NONE:
    case DRIVE_TYPE_1541:
    case DRIVE_TYPE_1541II:
    case DRIVE_TYPE_1571:
    case DRIVE_TYPE_1581:
    case DRIVE_TYPE_2031:
      return 1;
    default:
      return 0;
  }
}

// DRIVE_TYPE_NONE fits any mask. With only DRIVE_BUS_IEEE488 offered, a 2031 gives 1 and a 1541
// gives 0.
int drive_type_on_bus(int type, int bus_mask) {
  if (type == DRIVE_TYPE_NONE) return 1;
  if (type == DRIVE_TYPE_2031) return bus_mask & DRIVE_BUS_IEEE488 ? 1 : 0;
  return bus_mask & DRIVE_BUS_SERIAL ? 1 : 0;
}

// Returns 0 for accepted and -1 for refused, not a truth value. A 1571 takes both 1541 and 1571
// images; the single-sided models take only the former.
int drive_accepts_image_type(int image_type, int drive) {
  const int type = drive_contexts[drive].type;
  switch (image_type) {
    case DRIVE_IMAGE_1541:
      return type == DRIVE_TYPE_1541 || type == DRIVE_TYPE_1541II || type == DRIVE_TYPE_1571 ||
                     type == DRIVE_TYPE_2031
                 ? 0
                 : -1;
    case DRIVE_IMAGE_1571:
      return type == DRIVE_TYPE_1571 ? 0 : -1;
    case DRIVE_IMAGE_1581:
      return type == DRIVE_TYPE_1581 ? 0 : -1;
    default:
      return -1;
  }
}

int drive_led_colour(int drive) { return led_colours[drive]; }

// Both refusals come before the first change, so a return of -1 leaves the drive as it was.
int drive_change_type(int type, int drive) {
  if (!drive_type_is_known(type)) return -1;
  if (core_ready && !drive_rom_loaded(type)) return -1;
  drive_unit &unit = drive_units[drive];
  drive_context &ctx = drive_contexts[drive];
  // The disk is turned up to the present moment while the old clock multiplier and rotation speed
  // still hold; later the elapsed cycles would be counted at the new rate.
  drive_spin_disk_if_turning(&unit);
  ctx.clk_mult = type == DRIVE_TYPE_1581 ? 2 : 1;
  drive_restart_rotation(DRIVE_ROT_1MHZ, drive);
  ctx.type = type;
  unit.side = 0;
  drive_install_rom(drive);
  // The sync tables contain clk_mult, so they are rebuilt after it has changed; a 1581 gets twice
  // the factor of the other models.
  drive_rebuild_sync_from_setting();
  led_colours[drive] = colour_of_type(type);
  if (drive_cpus[drive].switch_type) drive_cpus[drive].switch_type(type);
  return 0;
}

// Expects the caller to have set ctx.enabled and ctx.type; it clears the flag itself when the
// drive cannot run. A return of 0 does not mean the drive runs: it is also given while true
// emulation is off and for DRIVE_TYPE_NONE.
int drive_activate(int drive) {
  if (!core_ready) {
    // Before start-up the drive is activated by it; after a failed start-up never.
    if (init_failed) {
      drive_contexts[drive].enabled = 0;
      pick_writer();
    }
    return -1;
  }
  if (!drive_true_emulation) return 0;
  drive_unit &unit = drive_units[drive];
  drive_context &ctx = drive_contexts[drive];
  // A model whose ROM did not load cannot run: the drive stays off.
  if (!drive_rom_loaded(ctx.type)) {
    log_err(ctx.log, "The DOS ROM of this drive's model is missing; the drive stays off.");
    ctx.enabled = 0;
    pick_writer();
    return -1;
  }
  bus_traps_remove();
  if (ctx.type == DRIVE_TYPE_NONE) return 0;
  // The bound image is inserted again because its tracks may be absent: start_record clears
  // gcr_present, and an earlier insertion may have met a model that did not accept the image.
  if (unit.image != nullptr) drive_insert_image(unit.image);
  // A disabled drive gets no run_cpu calls from the catch-up functions, so its CPU has fallen
  // behind the main clock by now.
  if (drive_cpus[drive].skip_stale_cycles) drive_cpus[drive].skip_stale_cycles();
  force_indicator_resend();
  led_colours[drive] = colour_of_type(ctx.type);
  announce_leds();
  return 0;
}

// The enable flag goes first, so the LED mask announced at the end no longer contains this drive.
void drive_deactivate(int drive) {
  drive_contexts[drive].enabled = 0;
  pick_writer();
  if (core_ready) {
    // The traps serve the bus only while true emulation is off; removing one drive with emulation
    // on does not bring them back.
    if (!drive_true_emulation) bus_traps_install();
    if (drive_cpus[drive].on_disable) drive_cpus[drive].on_disable();
    // A stopped CPU can no longer let go of the lines it pulls low, so they are released for it.
    if (drive_links.release_bus_outputs) drive_links.release_bus_outputs(drive);
    drive_flush_track(drive);
  }
  force_indicator_resend();
  announce_leds();
}

// Returns -1 for a unit other than 8 or 9 and for a disk that cannot be read. An image the model
// does not accept still returns 0 and stays bound, so a later activation with a fitting model can
// use it.
int drive_insert_image(virtual_drive *image) {
  const int drive = drive_of_unit(image->unit);
  if (drive < 0) return -1;
  drive_unit &unit = drive_units[drive];
  unit.image = image;
  // The virtual drive reads a G64 image's sectors from these tracks, whatever
  // the drive's model, so they are loaded before the model is asked.
  const bool reads_g64 = image->is_gcr && drive_disk_hooks.read_g64_tracks != nullptr;
  if (reads_g64 && drive_disk_hooks.read_g64_tracks(drive) < 0) return insertion_failed(unit);
  if (drive_accepts_image_type(image->drive_type, drive) < 0) return 0;
  unit.wp_flip_once = 1;
  unit.read_only = image->read_only;
  unit.attach_clk = clock_of(unit);
  // A detach stamp of 0 means no disk was taken out yet, so a first insertion sets no reattach
  // stamp.
  if (unit.detach_clk != 0) unit.reattach_clk = clock_of(unit);
  // A new disk reopens the question whether the image may be extended, even if the user refused it
  // for the previous one.
  unit.extend_ask = 1;
  // 1581 disks are not held as GCR: the job trap reads the image.
  if (image->drive_type == DRIVE_IMAGE_1581) return 0;
  if (!image->is_gcr) {
    // The ID has to be fetched first, since the build writes it into the header of each sector.
    if (drive_fetch_disk_id(drive) < 0) return insertion_failed(unit);
    drive_build_gcr_from_image(drive);
  } else if (!reads_g64) {
    // Without the G64 reader the drive sees no disk.
    return 0;
  }
  unit.gcr_present = 1;
  return 0;
}

// A null image maps to unit 0, which is neither drive, and so returns -1 before the pointer is
// used.
int drive_remove_image(virtual_drive *image) {
  const int drive = drive_of_unit(image != nullptr ? image->unit : 0);
  if (drive < 0) return -1;
  drive_unit &unit = drive_units[drive];
  if (image != unit.image) {
    log_err(core_log, "Whaaat?  Attempt for bogus drive detachment!");
    return -1;
  }
  if (image->drive_type == DRIVE_IMAGE_1541 || image->drive_type == DRIVE_IMAGE_1571) {
    // The flush needs both the bound image and the track bytes, so it must precede the memset and
    // the clearing of unit.image; otherwise the last changes would be lost.
    drive_flush_track(drive);
    std::memset(unit.gcr_data, 0, sizeof unit.gcr_data);
  }
  unit.detach_clk = clock_of(unit);
  unit.image = nullptr;
  unit.gcr_present = 0;
  return 0;
}

// The factor is drive cycles per main cycle for a 1 MHz drive, in 16.16 fixed point; each drive's
// clk_mult scales it.
void drive_rebuild_sync(uint32_t factor) {
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_cpus[d].build_sync_tables)
      drive_cpus[d].build_sync_tables(factor * static_cast<uint32_t>(drive_contexts[d].clk_mult));
}

// With 985248 cycles per second, 1000000 / 985248 * 65536 gives 66517 after truncation, about
// 1.015 drive cycles per main cycle. A drive with clk_mult 2 gets 133034.
void drive_rebuild_sync_pal() {
  if (pal_cycles != 0)
    drive_rebuild_sync(static_cast<uint32_t>(1000000.0 / pal_cycles * FACTOR_ONE));
}

void drive_rebuild_sync_ntsc() {
  if (ntsc_cycles != 0)
    drive_rebuild_sync(static_cast<uint32_t>(1000000.0 / ntsc_cycles * FACTOR_ONE));
}

// The setting holds either one of two marker values or the factor itself. Any other value of 0 or
// less leaves the tables unchanged.
void drive_rebuild_sync_from_setting() {
  if (drive_sync_factor == DRIVE_SYNC_NTSC)
    drive_rebuild_sync_ntsc();
  else if (drive_sync_factor == DRIVE_SYNC_PAL)
    drive_rebuild_sync_pal();
  else if (drive_sync_factor > 0)
    drive_rebuild_sync(static_cast<uint32_t>(drive_sync_factor));
}

void drive_select_2mhz(int mode, int drive) {
  if (!core_ready) return;
  // The cycles so far belong to the old speed, so the disk is turned before the rotation restarts
  // at the new one.
  drive_spin_disk_if_turning(&drive_units[drive]);
  drive_restart_rotation(mode ? DRIVE_ROT_2MHZ : DRIVE_ROT_1MHZ, drive);
  drive_contexts[drive].clk_mult = mode ? 2 : 1;
  drive_rebuild_sync_from_setting();
}

// Drives that skip cycles when idle are left out here; drive_catch_up_all runs them. The
// indicators are refreshed first, so they show the state before this frame's catch-up.
void drive_per_frame() {
  drive_refresh_indicators();
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_contexts[d].enabled && drive_contexts[d].idle_method != DRIVE_IDLE_SKIP_CYCLES)
      run_cpu(d, main_clock());
  floppy_ctrl_update_leds();
}

void drive_catch_up_all(uint32_t clock) {
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_contexts[d].enabled) run_cpu(d, clock);
}

// For a rebase of the main clock, of which the drive CPU keeps track; a rebase of the drive's own
// clock goes through drive_clk_overflow_callback.
void drive_prevent_clk_overflow(uint32_t amount, int drive) {
  if (!valid_drive(drive)) {
    log_err(drive_core_log(), "Unexpected drive number %d in `drive_prevent_clk_overflow()'\n", drive);
    return;
  }
  if (drive_cpus[drive].rebase_main_clock) drive_cpus[drive].rebase_main_clock(amount);
}

void drive_clk_overflow_callback(uint32_t amount, void *data) {
  const int drive = static_cast<int>(reinterpret_cast<intptr_t>(data));
  log_warn(drive_core_log(), "drive_clk_overflow_callback");
  if (!valid_drive(drive)) {
    log_err(core_log, "Unexpected drive number %d in drive_clk_overflow_callback", drive);
    return;
  }
  drive_unit &unit = drive_units[drive];
  // The rotation measures from rot_last_clk, so the disk is brought up to date before that stamp
  // moves.
  drive_spin_disk_if_turning(&unit);
  unit.rot_last_clk -= amount;
  // All stamps shift by the same amount, which keeps the distances between them: 1500 less 1000
  // becomes 500. A 0 means "never happened" and must stay 0 rather than wrap to a huge value.
  for (uint32_t *stamp : {&unit.attach_clk, &unit.detach_clk, &unit.reattach_clk})
    if (*stamp != 0) *stamp -= amount;
  if (drive_cpus[drive].alarms) alarm_queue_shift_clocks(drive_cpus[drive].alarms, amount, -1);
  if (drive_cpus[drive].int_lines) interrupt_lines_shift_clocks(drive_cpus[drive].int_lines, amount, -1);
}

// Sends only changes. A drive that skips cycles is shown with its LED off, whatever ctx.led says.
void drive_refresh_indicators() {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    drive_unit &unit = drive_units[d];
    const drive_context &ctx = drive_contexts[d];
    if (!ctx.enabled) continue;
    const int state = ctx.idle_method == DRIVE_IDLE_SKIP_CYCLES ? 0 : ctx.led;
    if (state != unit.shown_led) {
      if (drive_indicators.set_led) drive_indicators.set_led(d, state);
      unit.shown_led = state;
    }
    if (unit.half_track != unit.shown_half_track) {
      unit.shown_half_track = unit.half_track;
      // Half tracks become track numbers: 36 is shown as 18.0 and 37 as 18.5.
      if (drive_indicators.show_track) drive_indicators.show_track(d, unit.half_track * 0.5);
    }
  }
}

void drive_core_forget() {
  core_ready = false;
  init_failed = false;
  drive_roms_forget();
  for (int d = 0; d < DRIVE_COUNT; d++) {
    drive_unit &unit = drive_units[d];
    drive_context &ctx = drive_contexts[d];
    // The handle is saved across the memset because logs_opened stays true and the next start-up
    // would not open the log again.
    const log_handle log = ctx.log;
    std::memset(static_cast<void *>(&unit), 0, sizeof unit);
    std::memset(static_cast<void *>(&ctx), 0, sizeof ctx);
    ctx.log = log;
    ctx.clk_mult = 1;
    // The memset has cleared the clock pointer; the spare clock keeps it usable until the next
    // start-up.
    unit.clk = &spare_clocks[d];
    led_colours[d] = 0;
  }
}

// Works before start-up too: the type and flag are stored, and drive_init_units activates the
// drive later.
int drive_set_type(int drive, int type) {
  if (!drive_type_is_known(type)) return -1;
  // Without the link both buses count as offered, so no model is replaced.
  const int buses = drive_links.offered_buses != nullptr ? drive_links.offered_buses()
                                                     : DRIVE_BUS_SERIAL | DRIVE_BUS_IEEE488;
  // A model whose bus is not offered is replaced, not refused: a 2031 on a machine with only the
  // serial bus becomes a 1541.
  if (!drive_type_on_bus(type, buses))
    type = buses & DRIVE_BUS_SERIAL    ? DRIVE_TYPE_1541
           : buses & DRIVE_BUS_IEEE488 ? DRIVE_TYPE_2031
                                       : DRIVE_TYPE_NONE;
  drive_context &ctx = drive_contexts[drive];
  if (type == DRIVE_TYPE_NONE) {
    ctx.type = DRIVE_TYPE_NONE;
    drive_deactivate(drive);
    return 0;
  }
  // A model without its ROM is refused, and the drive keeps its old one.
  if (core_ready && !drive_rom_loaded(type)) {
    log_err(ctx.log, "Drive type %d is not available: its DOS ROM is missing.", type);
    return -1;
  }
  ctx.type = type;
  if (drive_true_emulation) {
    ctx.enabled = 1;
    // The result is not needed: with the core ready the ROM was checked above, and otherwise -1
    // only means that activation must wait or cannot happen.
    drive_activate(drive);
    pick_writer();
  }
  drive_change_type(type, drive);
  drive_patch_rom_traps(drive);
  if (drive == 0)
    apply_drive8_idle_method(ctx.idle_method);
  else
    apply_drive9_idle_method(ctx.idle_method);
  return 0;
}

int drive_set_true_emulation(int flag) {
  // Stored before the loops because drive_activate does nothing while it is off, and
  // drive_deactivate installs the bus traps only once it is off.
  drive_true_emulation = flag;
  if (flag) {
    for (int d = 0; d < DRIVE_COUNT; d++) {
      // A drive without a model stays disabled.
      if (drive_contexts[d].type == DRIVE_TYPE_NONE) continue;
      drive_contexts[d].enabled = 1;
      if (drive_cpus[d].align_clock) drive_cpus[d].align_clock();
      drive_activate(d);
      pick_writer();
    }
  } else {
    for (int d = 0; d < DRIVE_COUNT; d++) drive_deactivate(d);
  }
  return 0;
}
