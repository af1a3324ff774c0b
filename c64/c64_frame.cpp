// The per-frame hook of the frame pacer, the tape read line and the VIC-II
// catch-up for the SID's handlers.
#include "c64/c64.h"
#include "c64/cia_c64.h"
#include "c64/maincpu.h"
#include "core/clkguard.h"
#include "drive/drive.h"
#include "drive/drive_context.h"
#include "drive/rotation.h"
#include "media/autostart.h"
#include "media/zfile.h"
#include "vicii/vicii.h"

namespace {

// Written compressed images are packed back while no drive works on a disk:
// each idle drive's changed track under the head reaches the image first.
void pack_back_when_idle() {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    const drive_context &ctx = drive_contexts[d];
    if (ctx.enabled && (ctx.led || (ctx.byte_ready_bits & DRIVE_MOTOR_ON))) return;
  }
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_contexts[d].enabled) drive_flush_track(d);
  zfile_pack_written();
}

}  // namespace

// Runs at the end of line 311. The clock guard may lower maincpu_clock here
// by a multiple of one frame; every owner of stored clocks is told through
// the guard's hooks, the drives through drive_prevent_clk_overflow.
void c64_frame_hook() {
  drive_per_frame();
  autostart_step();
  if (zfile_pack_check_due()) pack_back_when_idle();
  const uint32_t amount = clock_guard_check(&maincpu_clock_guard);
  drive_prevent_clk_overflow(amount, 0);
  drive_prevent_clk_overflow(amount, 1);
  c64_reseed_noise();
}

// The colour RAM's high nibble is noise from the VIC-II's generator, whose
// state no snapshot module holds. Seeding it from the frame the clock is in,
// at every frame end and after a snapshot is loaded, makes the noise a
// function of emulated time: a loaded snapshot goes on exactly as the machine
// that saved it (snapshots are taken between instructions, after the frame end
// and before any further colour RAM read of that frame).
void c64_reseed_noise() {
  const uint32_t frame = maincpu_clock / C64_CYCLES_PER_FRAME;
  vicii_colour_ram_seed(frame * 0x9E3779B1u + 0x2545F491u);
}

void c64_tape_read_edge() { cia1_pulse_flag(); }

void c64_sync_video_alarms(int n) { vicii_sync_video(n); }
