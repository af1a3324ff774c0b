// The C64 machine: binds the components together. Set-up in its fixed order,
// the settings and options of every component, the Kernal trap tables, the
// reset chain, power-up, the RESTORE key, the per-frame hook, the tape read
// line and the whole-machine snapshot.
//
// c64_setup.cpp:    c64_log, c64_serial_traps, c64_tape_traps, c64_tape_locations,
//                   c64_setup_machine, c64_monitor_link, c64_wire_vicii, c64_cycles_per_second
// c64_wire_media.cpp: c64_wire_media
// c64_reset.cpp:    c64_reset_devices, c64_cold_start, c64_set_restore_nmi, c64_close_down
// c64_frame.cpp:    c64_frame_hook, c64_reseed_noise, c64_tape_read_edge,
//                   c64_sync_video_alarms
// c64_snapshot.cpp: c64_snapshot_save, c64_snapshot_load, c64_snapshot_check
#pragma once
#include <cstdint>

#include "core/cpu_monitor.h"
#include "core/log.h"
#include "media/kernal_traps.h"
#include "media/tape.h"

constexpr uint32_t C64_PAL_CYCLES_PER_SECOND = 985248;
constexpr uint32_t C64_NTSC_CYCLES_PER_SECOND = 1022730;
constexpr uint32_t C64_CYCLES_PER_FRAME = 19656;
constexpr double C64_FRAMES_PER_SECOND = 50.124542124542124;

extern log_handle c64_log;  // "C64"; LOG_NONE until set-up opens it
extern const kernal_trap c64_serial_traps[];
extern const kernal_trap c64_tape_traps[];
extern const tape_kernal_locations c64_tape_locations;  // the Kernal's tape variables

// Once, from start-up after the drive CPUs: every component in its order. 0,
// or -1 at the first failing step.
// The set-up steps of the layers above the machine (the host's keyboard map,
// the monitor, the frame pacer, the mouse), called at their places in the
// machine's order; an empty step is skipped.
struct c64_host_steps {
  int (*setup_keyboard)() = nullptr;
  void (*setup_monitor)() = nullptr;
  void (*setup_pacer)(double frames_per_second, long cycles_per_second, void (*frame_hook)()) = nullptr;
  int (*setup_mouse)() = nullptr;
  // The frame pacer's end of a frame, for the VIC-II (vicii_wiring.end_frame).
  int (*end_frame)(int skipped) = nullptr;
};
int c64_setup_machine(const c64_host_steps &steps = {});
// Fills the media layer's machine links (media/machine_links.h) with the main
// CPU, the memory map, the ROM images and the machine's calls (first in set-up).
void c64_wire_media();
// The main CPU's record for the monitor.
monitor_cpu_link *c64_monitor_link();
// Fills the VIC-II's wiring with the main CPU, the memory and the frame
// pacer's end of a frame, and connects the chip's catch-up to CIA1, CIA2 and
// the SID (before the VIC-II is set up).
void c64_wire_vicii(int (*end_frame)(int skipped));
// The registration steps of start-up; 0, or -1 at the first failing table.

// The reset chain, called by the CPU loop on every RESET before the memory
// tables are rebuilt: CIA1, CIA2, SID, TPI, VIC-II, autostart, drives.
void c64_reset_devices();
// Power-up: RAM gets its power-up pattern and the next instruction boundary
// performs a RESET.
void c64_cold_start();
// The RESTORE key (NMI source 8): pressed raises the NMI once, released drops
// it. Returns 1.
int c64_set_restore_nmi(int pressed);
// At program exit: detaches every serial-bus unit and its image, then the
// expansion-port devices (the REU image is saved, the cartridge detached),
// then closes every file still open through the compressed-file layer.
void c64_close_down();
uint32_t c64_cycles_per_second();

// Once per emulated frame, from the frame pacer: drives, autostart and the
// main clock's overflow guard.
void c64_frame_hook();
// Seeds the colour RAM's noise from the frame of the main clock; at every
// frame end and after a snapshot was loaded.
void c64_reseed_noise();
// A pulse on the datasette's read line: CIA1's FLAG input.
void c64_tape_read_edge();
// Brings the VIC-II up to the current access: 0 for reads, 1 + the CPU's
// read-modify-write flag for stores.
void c64_sync_video_alarms(int n);

// The whole-machine snapshot. Both run between instructions only (from a CPU
// trap): the registers travel through maincpu_registers.
// A save goes to a temporary file beside the named one, which it replaces only
// when every module was written; 0 or -1 (an older file of that name is kept).
int c64_snapshot_save(const char *name, int save_roms, int save_disks);
// 0, or -1 when the file is refused or a module fails. A file whose container,
// version or module layout is bad is refused before anything changes; when a
// module fails after others were read, the machine is put back from a rescue
// snapshot taken just before (a RESET is requested only when that fails too).
int c64_snapshot_load(const char *name);
// The checks made before anything is read: 0 when the file is a C64 snapshot
// of version 1.0 whose modules lie wholly inside it and hold every module the
// machine needs, else -1 (logged where the reason has a message).
int c64_snapshot_check(const char *name);
