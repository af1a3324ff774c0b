// The C64's 6510: the interpreter loop that is the machine's only scheduler,
// its exported registers, interrupt record and alarm queue, set-up and the
// "MAINCPU" snapshot module.
//
// maincpu_state.cpp:        the globals below, maincpu_board, maincpu_monitor
// maincpu_write_cycles.cpp: maincpu_opcode_write_cycles
// maincpu_run.cpp:          maincpu_run, maincpu_start, maincpu_execute, maincpu_step,
//                           maincpu_export_registers, maincpu_import_registers
// maincpu_setup.cpp:        maincpu_setup, maincpu_rebase_clocks
// maincpu_snapshot.cpp:     maincpu_snapshot_save, maincpu_snapshot_load
#pragma once
#include <cstdint>

#include "core/alarm.h"
#include "core/byte_handler.h"
#include "core/clkguard.h"
#include "core/cpu_monitor.h"
#include "core/cpu_registers.h"
#include "core/interrupt.h"

struct snap_file;

// Interrupt sources of the main CPU (the others have no chip).
constexpr int MAINCPU_NUM_SOURCES = 14;
constexpr int MAINCPU_SOURCE_CIA1 = 2;     // IRQ
constexpr int MAINCPU_SOURCE_CIA2 = 3;     // NMI
constexpr int MAINCPU_SOURCE_FREEZE = 4;   // NMI, cartridge freeze button
constexpr int MAINCPU_SOURCE_VICII = 7;    // IRQ
constexpr int MAINCPU_SOURCE_RESTORE = 8;  // NMI, RESTORE key
constexpr int MAINCPU_SOURCE_REU = 9;      // IRQ

extern uint32_t maincpu_clock;           // cycles; every reset sets it to 6
extern uint32_t maincpu_pc;              // program counter of the instruction being executed
extern uint32_t maincpu_window_pc;       // the PC from which the fetch window was last computed
extern cpu_registers maincpu_registers;  // export for the monitor, Kernal traps and snapshot
extern uint32_t maincpu_last_opcode;     // opcode of the last instruction, CPU_OPINFO_* bits
extern uint32_t maincpu_rmw_flag;        // 1 during the store of a read-modify-write instruction
extern interrupt_lines maincpu_int_lines;
extern alarm_queue maincpu_alarms;
extern clock_guard maincpu_clock_guard;
// Cycles in which each opcode writes to memory (entry 0 also for NMI and IRQ).
extern const uint32_t maincpu_opcode_write_cycles[256];

// The store of plain zero-page instructions (STA zp and such): c64mem_store_page0,
// the processor port and RAM. A test memory map puts its own writer here.
extern byte_writer maincpu_zero_page_store;

// What the reset sequence, the JAM dialog and the BRK road call outside the CPU.
// The machine fills them in at its set-up; an empty slot is skipped (a missing
// kernal_trap_allowed allows no trap).
struct maincpu_board_calls {
  void (*close_bus_channels)();               // bus_units_close_channels
  void (*reset_devices)();                    // c64_reset_devices
  void (*datasette_reset)();                  // datasette_on_reset
  void (*build_tables)();                     // c64mem_build_tables
  void (*fill_power_on_ram)();                // c64mem_fill_power_on_ram
  int (*kernal_trap_allowed)(uint32_t addr);  // c64mem_kernal_trap_allowed
};
extern maincpu_board_calls maincpu_board;

// The monitor's side of the loop's MONITOR request and of the JAM answer 2, for
// memory space 1 (the computer). The monitor fills these in; empty slots are skipped.
using maincpu_monitor_calls = cpu_monitor_calls;
extern maincpu_monitor_calls maincpu_monitor;

// Start-up's entry: never returns. A non-zero start address replaces the RESET
// vector for the first reset.
[[noreturn]] void maincpu_run(uint32_t start);
// The entry steps of maincpu_run without the endless loop: registers 0, the
// fetch window linked, the reset sequence, "Main CPU: starting at $%04X.".
void maincpu_start(uint32_t start);
// Runs passes while maincpu_clock is below stop_clk.
void maincpu_execute(uint32_t stop_clk);
// One pass: due alarms, pending requests, one instruction.
void maincpu_step();
// Working registers to maincpu_registers and back (import recomputes the window).
// Outside the loop only: inside it the loop does this around traps itself.
void maincpu_export_registers();
void maincpu_import_registers();

void maincpu_setup();
void maincpu_rebase_clocks(uint32_t amount, void *data);

int maincpu_snapshot_save(snap_file *file);
int maincpu_snapshot_load(snap_file *file);
