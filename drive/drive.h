// The drive core: the two hardware-level drives of units 8 (drive 0) and 9
// (drive 1), their models, settings, activation, per-frame catch-up, clock
// rebasing, indicators and the binding of disk images.
//
// drive_core.cpp:     drive_units, drive_cpu_defaults, drive_cpus, drive_indicators,
//                     drive_links, drive_link_machine, drive_init_units, drive_core_is_ready, drive_reset_both,
//                     drive_is_enabled, drive_type_on_bus, drive_type_is_known,
//                     drive_accepts_image_type, drive_change_type, drive_activate,
//                     drive_deactivate, drive_insert_image, drive_remove_image,
//                     drive_rebuild_sync, drive_rebuild_sync_pal, drive_rebuild_sync_ntsc,
//                     drive_rebuild_sync_from_setting, drive_select_2mhz, drive_per_frame,
//                     drive_catch_up_all, drive_prevent_clk_overflow,
//                     drive_clk_overflow_callback, drive_refresh_indicators,
//                     drive_led_colour, drive_core_log, drive_core_forget, drive_set_type,
//                     drive_set_true_emulation
// drive_settings.cpp: drive_true_emulation, drive_sync_factor, drive_register_resources,
//                     drive_register_options, apply_drive_true_emulation,
//                     apply_drive8_type, apply_drive9_type, apply_drive8_parallel_cable,
//                     apply_drive9_parallel_cable, apply_drive8_extend_image_policy,
//                     apply_drive9_extend_image_policy, apply_drive_sync_factor
// drive_snapshot.cpp: drive_snapshot_save, drive_snapshot_load
// g64.cpp:            drive_sector_from_gcr, drive_sector_to_gcr (G64 images: drive/g64.h)
// The DOS ROMs and their patches: drive/driverom.h. The disk, its rotation
// and its GCR tracks: drive/rotation.h.
#pragma once
#include <cstdint>

#include "core/log.h"
#include "drive/drive_context.h"
#include "drive/serial_lines.h"

struct virtual_drive;
struct snap_file;

constexpr int DRIVE_FIRST_UNIT = 8;  // drive 0 answers as unit 8, drive 1 as unit 9

// Disk image type codes of the virtual drive that a drive may take.
constexpr int DRIVE_IMAGE_1541 = 1541;
constexpr int DRIVE_IMAGE_1571 = 1571;
constexpr int DRIVE_IMAGE_1581 = 1581;

// Bus mask bits (iecbus_offered_buses).
constexpr int DRIVE_BUS_SERIAL = 0x01;
constexpr int DRIVE_BUS_IEEE488 = 0x02;

// Extend-image policies.
constexpr int DRIVE_EXTEND_NEVER = 0;
constexpr int DRIVE_EXTEND_ASK = 1;
constexpr int DRIVE_EXTEND_ACCESS = 2;

// DriveSyncFactor's special values.
constexpr int DRIVE_SYNC_PAL = -1;
constexpr int DRIVE_SYNC_NTSC = -2;

constexpr int DRIVE_GCR_TRACKS = 70;
constexpr int DRIVE_GCR_TRACK_SLOT = 7928;    // bytes of one track's slot
constexpr int DRIVE_ROT_ZONES = 4;
constexpr int DRIVE_ROT_STEPS = 4096;
constexpr int DRIVE_SAVED_ROM_BYTES = 5;      // the idle patch's five locations
constexpr int DRIVE_START_HALF_TRACK = 36;    // track 18, the directory
constexpr uint8_t DRIVE_WRITE_BYTE_START = 0x55;

// GCR bits passed under the head in n drive cycles.
struct drive_rot_step {
  uint32_t whole;
  uint32_t frac;
};

// One hardware-level drive: the state its chips and mechanics share beside
// what its processor reads too (drive_contexts, the same index): the LED,
// the enable flag, the model, the idle method, the byte-ready signal and
// bits, the clock multiplier, the log and the ROM copy.
struct drive_unit {
  int32_t half_track;          // head position; track = half_track / 2
  virtual_drive *image;        // the unit's virtual drive whose image is bound, or nullptr
  int32_t side;                // selected side of a 1571
  uint8_t saved_rom_bytes[DRIVE_SAVED_ROM_BYTES];  // unpatched bytes of the idle patch
  uint8_t disk_id[2];          // BAM bytes $A2 and $A3
  int32_t track_dirty;
  uint8_t write_byte;
  uint8_t gcr_data[DRIVE_GCR_TRACKS][DRIVE_GCR_TRACK_SLOT];
  uint8_t *track_data;         // the slot of the track under the head
  uint8_t zone_map[DRIVE_GCR_TRACKS][DRIVE_GCR_TRACK_SLOT];
  int32_t track_size;
  int32_t track_sizes[DRIVE_GCR_TRACKS];
  int32_t head_offset;
  int32_t mode_request;        // non-zero = read
  uint32_t attach_clk;         // drive clocks of the last insertion and removal, 0 = none
  uint32_t detach_clk;
  uint32_t reattach_clk;
  uint8_t last_read_byte;
  uint32_t bit_count;
  uint32_t rot_frac;
  uint32_t byte_bit_pos;
  int32_t mode_change_pending;
  int32_t read_mode;           // 1 read, 0 write
  uint32_t rot_last_clk;
  int32_t wp_flip_once;
  const drive_rot_step *rot_table;
  drive_rot_step rot_tables[DRIVE_ROT_ZONES][DRIVE_ROT_STEPS];
  int32_t shown_led;           // -1 forces a resend
  int32_t shown_half_track;
  int32_t gcr_present;
  int32_t read_only;
  int32_t extend_policy;       // DRIVE_EXTEND_*
  int32_t parallel_cable;
  int32_t extend_ask;
  uint32_t *clk;               // this drive's cycle clock
};

extern drive_unit drive_units[DRIVE_COUNT];

struct clock_guard;
struct alarm_queue;
struct interrupt_lines;

// What the drive core calls of one drive processor: by default the drive CPU
// instance of that drive (drive_cpu_defaults). An empty slot does nothing;
// the clocks and queues may be nullptr.
struct drive_cpu_calls {
  void (*execute)(uint32_t main_clock);
  void (*build_sync_tables)(uint32_t factor);
  void (*skip_stale_cycles)();
  void (*align_clock)();
  void (*rebase_main_clock)(uint32_t amount);
  void (*switch_type)(int type);
  void (*reset)();
  void (*on_disable)();
  uint32_t *clock;
  clock_guard *guard;
  alarm_queue *alarms;
  interrupt_lines *int_lines;
};
extern const drive_cpu_calls drive_cpu_defaults[DRIVE_COUNT];
extern drive_cpu_calls drive_cpus[DRIVE_COUNT];

// Where the drive core tells the user interface about LEDs and head
// positions; an empty slot is skipped.
struct drive_indicator_calls {
  void (*enable_leds)(int enabled_mask, const int *colours);
  void (*set_led)(int drive, int state);
  void (*show_track)(int drive, double track);
};
extern drive_indicator_calls drive_indicators;

// What the drives need of the machine, given once before drive_init_units:
// the main clock, the buses the machine offers, and the serial bus and the
// parallel cable, which the machine owns.
struct drive_machine_links {
  const uint32_t *main_clock = nullptr;
  int (*offered_buses)() = nullptr;    // DRIVE_BUS_* mask
  int (*pick_c64_writer)() = nullptr;  // after a drive's enabled flag changed
  void (*release_bus_outputs)(int drive) = nullptr;  // its serial lines and port value := released
  iecbus_lines *(*bus_lines)() = nullptr;  // the shared line record
  void (*serial_out[DRIVE_COUNT])(uint8_t p) = {};  // a drive's bus port value, complemented
  uint8_t (*serial_in[DRIVE_COUNT])() = {};         // what a drive's bus port reads
  void (*merge_lines)() = nullptr;  // recomputes the lines after a drive changed them directly
  void (*sdr_written)(uint8_t value) = nullptr;  // a drive's CIA shifted a byte out (fast serial)
  void (*cable_write[DRIVE_COUNT])(uint8_t value, int strobe) = {};  // a 1541's parallel cable
  uint8_t (*cable_read)(int strobe) = nullptr;
};
extern drive_machine_links drive_links;
// Keeps the links, and gives the media layer what it reaches of the drives:
// the G64 hooks (drive_g64_install_hooks) and the IEEE-488 bus's ieee_drives.
void drive_link_machine(const drive_machine_links &links);

// Start-up: loads the DOS ROMs, installs them and activates the drives the
// settings enabled. Nothing when already done. 0, or -1 when no ROM at all
// loaded (the core then stays not ready and the serial traps stay in).
int drive_init_units(uint32_t pal_cycles_per_second, uint32_t ntsc_cycles_per_second);
int drive_core_is_ready();
// Machine reset: both drive processors, whatever their state.
void drive_reset_both();
// 1 while hardware-level drive 0 (unit 8) or 1 (unit 9) runs its own processor.
int drive_is_enabled(int drive);

// Models.
int drive_type_is_known(int type);
int drive_type_on_bus(int type, int bus_mask);  // 1 when the type fits
int drive_accepts_image_type(int image_type, int drive);  // 0 fits, -1 not
int drive_change_type(int type, int drive);     // 0, or -1 unknown type or ROM missing
int drive_led_colour(int drive);
// What the setters of DriveNType and DriveTrueEmulation do; 0 or -1.
int drive_set_type(int drive, int type);
int drive_set_true_emulation(int flag);

// Switching hardware-level emulation of one drive.
int drive_activate(int drive);
void drive_deactivate(int drive);

// The attach and detach hooks of units 8 and 9.
int drive_insert_image(virtual_drive *drive);
int drive_remove_image(virtual_drive *drive);

// Clocks and timing.
void drive_rebuild_sync(uint32_t factor);
void drive_rebuild_sync_pal();
void drive_rebuild_sync_ntsc();
void drive_rebuild_sync_from_setting();
void drive_select_2mhz(int mode, int drive);
void drive_per_frame();
// Runs every enabled drive CPU up to that main clock.
void drive_catch_up_all(uint32_t main_clock);
// The main clock was lowered by amount (0: nothing happened); drive 0 or 1.
void drive_prevent_clk_overflow(uint32_t amount, int drive);
// Hook of each drive clock's guard (data: the drive number).
void drive_clk_overflow_callback(uint32_t amount, void *data);
void drive_refresh_indicators();
// The log "Drive" (opened on first use).
log_handle drive_core_log();
// Tests: the core back to before start-up (records cleared, not ready).
void drive_core_forget();

// Settings.
extern int drive_true_emulation;
extern int drive_sync_factor;
int drive_register_resources();
int drive_register_options();
int apply_drive_true_emulation(int flag);
int apply_drive8_type(int type);
int apply_drive9_type(int type);
int apply_drive8_parallel_cable(int flag);
int apply_drive9_parallel_cable(int flag);
int apply_drive8_extend_image_policy(int policy);
int apply_drive9_extend_image_policy(int policy);
int apply_drive_sync_factor(int value);

// The module "DRIVE" and those of the enabled drives; 0 or -1.
int drive_snapshot_save(snap_file *file, int save_disks, int save_roms);
int drive_snapshot_load(snap_file *file);
// A 256-byte sector of drive 0 or 1 decoded from, or encoded into, that
// drive's GCR track data (a G64 image on its unit); 0 or -1.
int drive_sector_from_gcr(int track, int sector, uint8_t *buffer, int drive);
int drive_sector_to_gcr(int track, int sector, const uint8_t *buffer, int drive);
