// A drive CPU test rig: both instances set up once, then for every test a
// known state (1541 map, clean RAM, a ROM of NOPs, clock 0, nothing pending,
// the machine's main clock a variable of the rig) and helpers to place code
// and to run single instructions or whole catch-ups.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "drive/drivecpu.h"

namespace drivecpu_test {

constexpr uint32_t PAL_FACTOR = 66517;    // drive cycles per main cycle, 16.16, PAL 1 MHz
constexpr uint32_t UNIT_FACTOR = 0x10000;  // one drive cycle per main cycle
constexpr uint8_t OP_NOP = 0xEA;

// The prefixed operations of one instance.
struct instance_ops {
  void (*execute)(uint32_t target);
  void (*build_sync_tables)(uint32_t factor);
  void (*skip_stale_cycles)();
  void (*align_clock)();
  void (*rebase_main_clock)(uint32_t amount);
  void (*map_memory)(int type);
  void (*set_watch_mode)(int on);
  uint8_t (*mem_read)(uint32_t addr);
  void (*mem_store)(uint32_t addr, uint8_t value);
  void (*reset)();
  void (*switch_type)(int type);
  int (*snapshot_save)(snap_file *file);
  int (*snapshot_load)(snap_file *file);
  void (*update_pc_bank)();
  monitor_cpu_link *(*monitor_link)();
};
extern const instance_ops ops[DRIVE_COUNT];

// The machine side seen by the drive CPUs.
extern uint32_t main_clock;
extern interrupt_lines main_lines;
extern int power_on_fills;

class Rig {
 public:
  Rig();
  ~Rig();
  Rig(const Rig &) = delete;
  Rig &operator=(const Rig &) = delete;

  // Bytes at a drive address: below $8000 into RAM (address & $1FFF), else into the ROM copy.
  void load(int drive, uint32_t addr, std::initializer_list<uint8_t> bytes);
  void set_pc(int drive, uint32_t pc);
  void set_type(int drive, int32_t type);
  // One pass (pending requests and one instruction) at one drive cycle per main cycle.
  void step(int drive);
  // Main clock := target, then the drive's catch-up to it.
  void run_to(int drive, uint32_t target);

  drivecpu_state &state(int drive) { return drivecpu_states[drive]; }
  uint32_t &clock(int drive) { return drivecpu_clock[drive]; }
  drive_context &context(int drive) { return drive_contexts[drive]; }
};

}  // namespace drivecpu_test
