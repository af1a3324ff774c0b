// The SID unit: the C64 side of the SID chip at $D400-$D7FF. Shadow registers,
// register access through the sound core, the potentiometers, settings and
// options, the engine selection and the snapshot module "SID".
//
// sid_io.cpp:       sid_io_store, sid_io_read, sid_clear_registers
// sid_settings.cpp: sid_register_resources, sid_register_options
// sid_snapshot.cpp: sid_snapshot_save, sid_snapshot_load
// sidsynth.cpp:     sidsynth_setup, sidsynth_open, sidsynth_close, sidsynth_render,
//                   sidsynth_store, sidsynth_read, sidsynth_describe, sidsynth_clk_overflow,
//                   sidsynth_resync, sidsynth_set_arcus_ops
#pragma once
#include <atomic>
#include <cstdint>

#include "core/log.h"
#include "core/snapshot.h"

constexpr int SID_REGISTERS = 32;

extern uint8_t sid_shadow_regs[SID_REGISTERS];  // last value stored to each register
extern uint8_t sid_last_read;                   // value of the last register read
extern int sidsynth_uses_arcus;                 // engine choice latched at open
extern warning_set *sid_warnings;               // the set "SID"
extern uint8_t mouse_pot_x, mouse_pot_y;        // 1351 position counters

// Settings.
extern int sid_filters;    // SidFilters
extern int sid_model;      // SidModel: 0 6581, 1 8580
extern int sid_use_arcus;  // SidUseArcus

// Brings the VIC-II up to the access cycle: stores pass 1 + maincpu_rmw_flag,
// reads 0. Set by the machine once the VIC-II exists; nullptr does nothing.
extern void (*sid_sync_video)(int write_offset);
// The mouse movement since the previous call, from the host's mouse driver;
// nullptr reads no movement.
extern void (*sid_read_mickeys)(int *dx, int *dy);
// The 1351 mouse's state as the host's mouse code keeps it, filled by the
// host at set-up; while it is empty there is no mouse.
struct sid_mouse_link {
  const int *enabled;        // the Mouse setting
  const int *available;      // a mouse driver is installed
  std::atomic<int> *moved;   // set on movement, cleared by the reader
};
extern sid_mouse_link sid_mouse;

void sid_io_store(uint16_t address, uint8_t value);
uint8_t sid_io_read(uint16_t address);
void sid_clear_registers();

int sid_snapshot_save(snap_file *file);
int sid_snapshot_load(snap_file *file);

int sid_register_resources();
int sid_register_options();

// A synthesis engine behind the sidsynth_* entries. State is the engine's own record.
struct sidsynth_engine_ops {
  const char *name;
  void *(*open)(int sample_rate, int cycles_per_second);
  void (*close)(void *state);
  int (*render)(void *state, int16_t *buffer, int count);
  void (*store)(void *state, int reg, uint8_t value);
  int (*read)(void *state, int reg);
  char *(*describe)(void *state);
  void (*clk_overflow)(void *state, uint32_t amount);
  void (*resync)(void *state, uint32_t clock);
};

// Installs the Arcus engine's entries (nullptr: not available, the fast engine
// stands in).
void sidsynth_set_arcus_ops(const sidsynth_engine_ops *ops);

void sidsynth_setup();
void *sidsynth_open(int sample_rate, int cycles_per_second);
void sidsynth_close(void *state);
int sidsynth_render(void *state, int16_t *buffer, int count);
void sidsynth_store(void *state, int reg, uint8_t value);
int sidsynth_read(void *state, int reg);
char *sidsynth_describe(void *state);
void sidsynth_clk_overflow(void *state, uint32_t amount);
void sidsynth_resync(void *state, uint32_t clock);
