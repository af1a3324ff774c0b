// The 6502s of the hardware-level drives: instance 0 serves unit 8, instance 1
// unit 9. A drive CPU is never scheduled by itself: it runs only when it is
// asked to catch up with a main-clock value, converting main cycles to drive
// cycles with two precomputed fixed-point tables. Each instance runs the
// instruction-set template (chips/cpu6502_core.h) against its own 1 KB page
// tables, 8 KB of RAM and its drive's ROM copy (drive/drive_context.h).
//
// drivecpu_state.cpp:    drivecpu_clock, drivecpu_states, drivecpu_boards, drivecpu_machine,
//                        drivecpu_monitor
// drivecpu_run.cpp:      drivecpuN_execute, drivecpuN_handle_jam, drivecpuN_update_pc_bank
// drivecpu_sync.cpp:     drivecpuN_build_sync_tables, drivecpuN_skip_stale_cycles,
//                        drivecpuN_align_clock, drivecpuN_rebase_main_clock
// drivecpu_mem.cpp:      drivecpuN_map_memory, drivecpuN_set_watch_mode, drivecpuN_mem_read,
//                        drivecpuN_mem_store and the page handlers drivecpuN_ram_read,
//                        drivecpuN_ram_store, drivecpuN_rom_read, drivecpuN_open_bus_read,
//                        drivecpuN_ignore_store, drivecpuN_watch_read, drivecpuN_watch_store
// drivecpu_setup.cpp:    drivecpuN_setup, drivecpuN_reset, drivecpuN_switch_type,
//                        drivecpuN_on_disable
// drivecpu_snapshot.cpp: drivecpuN_snapshot_save, drivecpuN_snapshot_load
// drivecpu_monitor.cpp:  drivecpuN_monitor_read, drivecpuN_monitor_read_quiet,
//                        drivecpuN_monitor_store, drivecpuN_monitor_link
// (N is 0 or 1: every operation exists once per instance.)
#pragma once
#include <cstdint>

#include "core/alarm.h"
#include "core/byte_handler.h"
#include "core/clkguard.h"
#include "core/cpu_monitor.h"
#include "core/cpu_registers.h"
#include "core/interrupt.h"
#include "drive/drive_context.h"

struct monitor_cpu_link;
struct snap_file;

// Interrupt sources (IRQ only; no NMI source is connected).
constexpr int DRIVECPU_NUM_SOURCES = 26;
constexpr int DRIVECPU_SOURCE_CIA = 2;   // the CIA of a 1571 or 1581
constexpr int DRIVECPU_SOURCE_VIA1 = 3;  // bus VIA
constexpr int DRIVECPU_SOURCE_VIA2 = 11; // disk-controller VIA

// Page tables: 1 KB pages, 64 for $0000-$FFFF and one for accesses past $FFFF.
constexpr unsigned DRIVECPU_PAGE_SHIFT = 10;
constexpr int DRIVECPU_PAGES = 65;
constexpr int DRIVECPU_WRAP_PAGE = 64;

constexpr uint32_t DRIVECPU_RAM_SIZE = 0x2000;
constexpr uint32_t DRIVECPU_RAM_MASK = DRIVECPU_RAM_SIZE - 1;

// The catch-up converts at most this many main cycles per chunk.
constexpr uint32_t DRIVECPU_SYNC_CHUNK = 4096;

struct drivecpu_state {
  cpu_registers registers;     // PC $0000-$FFFF; P without N and Z
  uint32_t opcode_info;        // opcode and CPU_OPINFO_* bits of the instruction just executed
  uint32_t rmw_pending;        // 1 during the final store of a read-modify-write instruction
  uint32_t synced_main_clock;  // main clock up to which the drive has been run
  uint32_t frac_accum;         // 16-bit fraction of a drive cycle carried between chunks
  uint32_t overshoot;          // drive cycles by which the last chunk ran past its stop
  uint32_t sync_whole[DRIVECPU_SYNC_CHUNK + 1];  // n main cycles: whole drive cycles
  uint32_t sync_frac[DRIVECPU_SYNC_CHUNK + 1];   // n main cycles: 16-bit fraction
  // Direct-fetch window: pc_bank_base holds the byte at pc_bank_first; a PC
  // with first <= PC < limit (signed) is fetched from it; limit -1 = none.
  const uint8_t *pc_bank_base;
  uint32_t pc_bank_first;
  int32_t pc_bank_limit;
  interrupt_lines int_lines;
  alarm_queue alarms;  // "DRIVE#8" / "DRIVE#9"
  clock_guard guard;   // on the drive clock, limit CLOCK_GUARD_LIMIT
  uint8_t ram[DRIVECPU_RAM_SIZE];
  byte_reader read_tab[DRIVECPU_PAGES];  // active tables: the CPU, accessors and monitor
  byte_writer store_tab[DRIVECPU_PAGES];
  byte_reader plain_read_tab[DRIVECPU_PAGES];  // the map of the drive type
  byte_writer plain_store_tab[DRIVECPU_PAGES];
  byte_reader watch_read_tab[DRIVECPU_PAGES];  // every entry the watching handler
  byte_writer watch_store_tab[DRIVECPU_PAGES];
};

// Index = drive number. Every drive chip times itself by its drive's clock.
extern uint32_t drivecpu_clock[DRIVE_COUNT];
extern drivecpu_state drivecpu_states[DRIVE_COUNT];

// The drive chips, in the order in which a RESET resets them.
enum class drivecpu_chip : int { via1, via2, cia1571, cia1581, floppy_ctrl };
constexpr int DRIVECPU_CHIPS = 5;

// One chip of a drive, filled in by the chip's wiring before the drive's set-up.
// Empty slots are skipped; a chip without handlers answers open bus and
// ignores stores on its pages.
struct drivecpu_chip_slot {
  void (*setup)();   // once, from drivecpuN_setup: alarms in the drive's queue, guard hook
  void (*reset)();   // at each RESET the CPU serves and at a snapshot load
  byte_reader read;  // register read and store for the chip's whole 1 KB page
  byte_writer store;
};

// What one drive CPU calls of its drive outside the CPU.
struct drivecpu_board_calls {
  drivecpu_chip_slot chips[DRIVECPU_CHIPS];  // indexed by drivecpu_chip
  // drive_spin_disk: the disk under the head up to the drive clock (PHP, BVC
  // and BVS while byte_ready_bits is DRIVE_BYTE_READY_ACTIVE).
  void (*spin_disk)(drive_context *drive);
  // floppy_ctrl_job_trap: the 1581 job queue served from the image (BRK at $C0BE).
  void (*job_trap)(int drive);
};
extern drivecpu_board_calls drivecpu_boards[DRIVE_COUNT];

// What the drive CPUs need of the machine, filled in by its set-up. Until
// then the main clock reads 0 and the JAM answers reach no main CPU.
struct drivecpu_machine_calls {
  const uint32_t *main_clock;       // maincpu_clock
  interrupt_lines *main_int_lines;  // the JAM answers 0 and 1 set PENDING_RESET here
  void (*fill_power_on_ram)();      // the JAM answer 1
};
extern drivecpu_machine_calls drivecpu_machine;

// The monitor's side of a drive's MONITOR request and of the JAM answer 2
// (memory space 2 for unit 8, 3 for unit 9). Filled in by the monitor; empty
// slots are skipped.
using drivecpu_monitor_calls = cpu_monitor_calls;
extern drivecpu_monitor_calls drivecpu_monitor;

// Monitor memory space of a drive: 2 ("Disk8") for drive 0, 3 ("Disk9") for drive 1.
constexpr int drivecpu_monitor_space(int drive) { return drive + 2; }

#define DRIVECPU_DECLARE_OPERATIONS(prefix)                                  \
  /* Execution and clock synchronisation */                                 \
  void prefix##_execute(uint32_t target_main_clock);                        \
  void prefix##_build_sync_tables(uint32_t factor);                         \
  void prefix##_skip_stale_cycles();                                        \
  void prefix##_align_clock();                                              \
  void prefix##_rebase_main_clock(uint32_t amount);                         \
  void prefix##_handle_jam();                                               \
  void prefix##_update_pc_bank();                                           \
  /* Memory map */                                                          \
  void prefix##_map_memory(int type);                                       \
  void prefix##_set_watch_mode(int on);                                     \
  uint8_t prefix##_mem_read(uint32_t addr);                                 \
  void prefix##_mem_store(uint32_t addr, uint8_t value);                    \
  uint8_t prefix##_ram_read(uint32_t addr);                                 \
  void prefix##_ram_store(uint32_t addr, uint8_t value);                    \
  uint8_t prefix##_rom_read(uint32_t addr);                                 \
  uint8_t prefix##_open_bus_read(uint32_t addr);                            \
  void prefix##_ignore_store(uint32_t addr, uint8_t value);                 \
  uint8_t prefix##_watch_read(uint32_t addr);                               \
  void prefix##_watch_store(uint32_t addr, uint8_t value);                  \
  /* Lifecycle */                                                           \
  void prefix##_setup();                                                    \
  void prefix##_reset();                                                    \
  void prefix##_switch_type(int type);                                      \
  void prefix##_on_disable();                                               \
  /* Snapshot module "DRIVECPU0" / "DRIVECPU1": 0, or -1 */                 \
  int prefix##_snapshot_save(snap_file *file);                              \
  int prefix##_snapshot_load(snap_file *file);                              \
  /* Monitor link (the bank is ignored: the active map is always seen) */   \
  uint8_t prefix##_monitor_read(int bank, uint32_t addr);                   \
  uint8_t prefix##_monitor_read_quiet(int bank, uint32_t addr);             \
  void prefix##_monitor_store(int bank, uint32_t addr, uint8_t value);      \
  monitor_cpu_link *prefix##_monitor_link();

DRIVECPU_DECLARE_OPERATIONS(drivecpu0)
DRIVECPU_DECLARE_OPERATIONS(drivecpu1)
