// The conversion of main cycles into drive cycles and the drive's synced main
// clock: the sync tables, the stale-lag rule alone, the alignment when
// hardware-level emulation is switched on, and the rebase of the main clock.
#include "core/log.h"
#include "drive/drivecpu.h"
#include "drive/drivecpu_internal.h"

namespace {

constexpr uint32_t FRACTION_BITS = 16;
constexpr uint32_t FRACTION_MASK = 0xFFFF;

// For n = 0..4096 main cycles, n x f in 16.16 fixed point. The product is
// kept in 64 bits: 4096 x f passes 32 bits for any f above 16 drive cycles
// per main cycle, and its whole part still fits in 32 bits for every f.
void build_sync_tables(int drive, uint32_t factor) {
  drivecpu_state &s = drivecpu_states[drive];
  uint64_t accum = 0;
  for (uint32_t n = 0; n <= DRIVECPU_SYNC_CHUNK; n++) {
    s.sync_whole[n] = static_cast<uint32_t>(accum >> FRACTION_BITS);
    s.sync_frac[n] = static_cast<uint32_t>(accum & FRACTION_MASK);
    accum += factor;
  }
}

void align_clock(int drive) {
  drivecpu_state &s = drivecpu_states[drive];
  s.synced_main_clock = drivecpu_main_clock();
  s.overshoot = 0;
}

// The main clock has just been lowered by amount (0: it was not).
void rebase_main_clock(int drive, uint32_t amount) {
  drivecpu_state &s = drivecpu_states[drive];
  if (amount != 0) {
    const uint32_t main_clock = drivecpu_main_clock();
    if (drive_contexts[drive].enabled) {
      // A drive behind by more than the amount is first run up to the clock
      // before the lowering; its lag is measured against that clock too, so
      // that a stale drive drops its lag instead of replaying the amount.
      if (s.synced_main_clock < amount)
        drivecpu_catch_up(drive, main_clock + amount, main_clock + amount);
      s.synced_main_clock -= amount;
    } else {
      s.synced_main_clock = main_clock;
    }
  }
  clock_guard_check(&s.guard);
}

}  // namespace

uint32_t drivecpu_main_clock() { return *drivecpu_machine.main_clock; }

void drivecpu0_build_sync_tables(uint32_t factor) { build_sync_tables(0, factor); }
void drivecpu1_build_sync_tables(uint32_t factor) { build_sync_tables(1, factor); }
void drivecpu0_skip_stale_cycles() { drivecpu_skip_stale(0, drivecpu_main_clock()); }
void drivecpu1_skip_stale_cycles() { drivecpu_skip_stale(1, drivecpu_main_clock()); }
void drivecpu0_align_clock() { align_clock(0); }
void drivecpu1_align_clock() { align_clock(1); }
void drivecpu0_rebase_main_clock(uint32_t amount) { rebase_main_clock(0, amount); }
void drivecpu1_rebase_main_clock(uint32_t amount) { rebase_main_clock(1, amount); }
