// The WD177x-type floppy controller of the 1571 ($2000-$23FF) and the 1581
// ($6000-$63FF), one unit per hardware-level drive (0 = unit 8, 1 = unit 9):
// four registers (register = address AND 3), commands decoded by their top
// three bits, a status byte whose busy, spin-up and seek bits appear after
// fixed numbers of drive cycles, a head position and a fixed read-address
// result. No sector passes through it: the 1581 moves whole sectors between
// the disk image and its RAM through the job trap, a BRK at $C0BE that serves
// the ROM's job queue directly against the attached image.
//
// floppy_ctrl.cpp:     floppy_ctrl_units, floppy_ctrl_register_store, floppy_ctrl_register_read,
//                      floppy_ctrl_reset_state, floppy_ctrl_rebase_clocks, floppy_ctrl_update_leds,
//                      and per drive floppy_ctrl_dN_register_store, floppy_ctrl_dN_register_read,
//                      floppy_ctrl_dN_reset_state, floppy_ctrl_dN_setup,
//                      floppy_ctrl_dN_rebase_clocks
// floppy_ctrl_job.cpp: floppy_ctrl_job_trap, floppy_ctrl_job_read_sector,
//                      floppy_ctrl_job_write_sector, floppy_ctrl_bound_half_track
#pragma once
#include <cstdint>

#include "drive/drive_context.h"

// Registers.
constexpr int FLOPPY_REG_STATUS = 0;  // status on reads, command on stores
constexpr int FLOPPY_REG_TRACK = 1;
constexpr int FLOPPY_REG_SECTOR = 2;
constexpr int FLOPPY_REG_DATA = 3;

// Status bits.
constexpr uint8_t FLOPPY_STATUS_BUSY = 0x01;
constexpr uint8_t FLOPPY_STATUS_DRQ = 0x02;   // seek done; with busy: ID bytes waiting
constexpr uint8_t FLOPPY_STATUS_SPUN_UP = 0x20;
constexpr uint8_t FLOPPY_STATUS_MOTOR = 0x80;

// Timing in drive cycles.
constexpr uint32_t FLOPPY_BUSY_CYCLES = 99;     // busy after any register write
constexpr uint32_t FLOPPY_SPIN_UP_CYCLES = 50;  // motor on to spin-up reported
constexpr uint32_t FLOPPY_SEEK_CYCLES = 5000;   // seek command to its status bit

constexpr int FLOPPY_ID_BUFFER_SIZE = 512;
constexpr int32_t FLOPPY_HEAD_TRACKS = 80;      // head track 0-79
constexpr int32_t FLOPPY_RESET_HEAD_TRACK = 20;

// The 1581 job queue in drive RAM.
constexpr int FLOPPY_JOB_SLOTS = 9;
constexpr uint32_t FLOPPY_JOB_CODES = 0x0002;    // + slot
constexpr uint32_t FLOPPY_JOB_TRACKS = 0x000B;   // + 2 x slot; the sector follows
constexpr uint32_t FLOPPY_JOB_BUFFERS = 0x0300;  // + 256 x slot
constexpr uint8_t FLOPPY_JOB_PENDING = 0x80;
constexpr uint8_t FLOPPY_JOB_READ = 0x80;
constexpr uint8_t FLOPPY_JOB_WRITE = 0x90;
constexpr uint8_t FLOPPY_JOB_DONE = 0x00;
constexpr uint8_t FLOPPY_JOB_ERROR = 0x02;
// The job LED stays lit this many drive cycles after the last read or write.
constexpr uint32_t FLOPPY_JOB_LED_CYCLES = 1000000;

struct floppy_ctrl_unit {
  uint8_t status;
  uint8_t track;
  uint8_t sector;
  uint8_t data;
  uint32_t write_clk;   // drive clock of the last register write, 0 = none pending
  uint32_t motor_clk;   // motor switched on, until spin-up is reported; 0 = none
  int32_t head_track;   // 0-79
  uint8_t id_buffer[FLOPPY_ID_BUFFER_SIZE];  // handed out by data reads, last index first
  int32_t id_index;     // next byte to hand out, -1 = empty
  uint32_t job_clk;     // last 1581 read or write job, 0 = none; keeps the LED lit
  uint32_t seek_clk;    // last seek command, 0 = none
};

extern floppy_ctrl_unit floppy_ctrl_units[DRIVE_COUNT];

// Register access of drive 0 or 1 at that drive's clock; reg 0-3.
void floppy_ctrl_register_store(int reg, uint8_t value, int drive);
uint8_t floppy_ctrl_register_read(int reg, int drive);
void floppy_ctrl_reset_state(int drive);
// Each stamp that is not 0 lowered by amount.
void floppy_ctrl_rebase_clocks(int drive, uint32_t amount);
// Once per frame: the LED of every 1581 follows its job clock.
void floppy_ctrl_update_leds();

// The memory-map entries and lifecycle of each drive's unit.
uint8_t floppy_ctrl_d0_register_read(uint32_t addr);
void floppy_ctrl_d0_register_store(uint32_t addr, uint8_t value);
uint8_t floppy_ctrl_d1_register_read(uint32_t addr);
void floppy_ctrl_d1_register_store(uint32_t addr, uint8_t value);
void floppy_ctrl_d0_reset_state();
void floppy_ctrl_d1_reset_state();
// Hooks the rebase into the drive's clock guard; a second call does nothing.
void floppy_ctrl_d0_setup();
void floppy_ctrl_d1_setup();
void floppy_ctrl_d0_rebase_clocks(uint32_t amount);
void floppy_ctrl_d1_rebase_clocks(uint32_t amount);

// The 1581 job trap: every pending job of the queue served against the
// attached image, results in the job code bytes.
void floppy_ctrl_job_trap(int drive);
// One sector between the image and the slot's buffer: FLOPPY_JOB_DONE or FLOPPY_JOB_ERROR.
int floppy_ctrl_job_read_sector(int drive, int track, int sector, int slot);
int floppy_ctrl_job_write_sector(int drive, int track, int sector, int slot);
// A head position the drive's track tables can take: 2 x track of a job, or
// a restored one, brought into 2 .. 2 x DRIVE_GCR_TRACKS.
int32_t floppy_ctrl_bound_half_track(int32_t half_track);
