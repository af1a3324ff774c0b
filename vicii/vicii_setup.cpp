// Set-up, reset and clock rebase of the VIC-II.
#include <cstdio>
#include <cstring>

#include "core/clkguard.h"
#include "vicii/vicii_draw.h"
#include "vicii/vicii_internal.h"

uint32_t vicii_rebased_total = 0;

namespace {

bool alarms_set_up = false;

void open_log() {
  if (vicii.log == LOG_NONE) vicii.log = log_source_open("VIC-II");
}

// Power-on values of the record (before set-up; registers, latches and
// sprites are then only changed by stores and snapshots).
void initial_state() {
  uint8_t *ram = vicii.ram_base ? vicii.ram_base : vicii.wiring.ram;
  log_handle log = vicii.log;
  std::memset(vicii.regs, 0, sizeof vicii.regs);
  vicii.irq_latch = 0;
  vicii.raster_compare = 0;
  vicii.ss_collisions = vicii.sb_collisions = 0;
  vicii.bank_base = 0;
  vicii.ram_base = ram;
  vicii.log = log;
  vicii.video_mode = -1;
  vicii.display_first_line = 51;
  vicii.display_last_line = 251;
  vicii.border_left_x = 32;
  vicii.border_right_x = 352;
  vicii.vborder = 1;
  for (int i = 0; i < 8; i++) {
    vicii.sprites[i] = vicii_sprite{};
    vicii.sprites[i].x = 8;
  }
  vicii.sprite_data = vicii.sprite_data_buf[0];
  vicii.sprite_data_fill = vicii.sprite_data_buf[1];
  vicii.fetch_clk = vicii.draw_clk = ALARM_NONE_CLK;
  vicii.next_line_changes.count = vicii.column_changes.count = 0;
  vicii.bg_changes.count = vicii.border_changes.count = 0;
}

}  // namespace

int vicii_setup_timing() {
  open_log();
  initial_state();
  if (!alarms_set_up) {
    alarm_entry_setup(&vicii.fetch_alarm, vicii.wiring.alarms, "VicIIRasterFetch", vicii_fetch_event);
    alarm_entry_setup(&vicii.draw_alarm, vicii.wiring.alarms, "VicIIRasterDraw", vicii_line_end_event);
    alarm_entry_setup(&vicii.raster_alarm, vicii.wiring.alarms, "VicIIRasterIrq",
                      vicii_raster_irq_event);
    alarms_set_up = true;
    clock_guard_add_hook(vicii.wiring.guard, vicii_clk_overflow_callback, nullptr);
  }
  // The mode from $D011 and $D016, every change at once.
  const int32_t skip = vicii.skip_frame;
  vicii.skip_frame = 1;
  vicii_mode_change(((vicii.regs[0x11] & 0x60) | (vicii.regs[0x16] & 0x10)) / 16, 0);
  // The memory pointers from $D018 and the bank.
  vicii_recompute_pointers(0);
  vicii.skip_frame = skip;
  // The clock guard rebases the clocks by whole frames.
  if (clock_guard_get_base(vicii.wiring.guard) != 0)
    log_err(vicii.log, "Trying to override clk base!?  Code is broken.");
  else
    clock_guard_set_base(vicii.wiring.guard, VICII_CYCLES_PER_FRAME);
  // $D011 as after power-on: display off, 24 rows, compare line 0.
  vicii_reset_display_window();
  return 0;
}

video_window *vicii_setup() {
  vicii_raster_state &R = vicii_raster;
  if (vicii_raster_setup(1, 1) < 0) return nullptr;
  if (vicii_setup_timing() < 0) return nullptr;
  vicii_install_modes();
  if (!R.palette) R.palette = palette_new(16, vicii_palette_names);
  const char *name = R.palette_file ? R.palette_file : "default";
  if (palette_read_file(name, R.palette) < 0) {
    log_err(vicii.log, "Cannot load palette file `%s'.", name);
    return nullptr;
  }
  char title[64];
  std::snprintf(title, sizeof title, "TREL: %s emulator", "C64");
  if (vicii_create_window(title, 384, 271, R.palette, vicii_window_resized) != 0) {
    log_err(vicii.log, "Cannot open window for the VIC-II emulation.");
    return nullptr;
  }
  vicii_build_colour_tables();
  vicii_blit_view();
  return R.window;
}

void vicii_reset_display_window() {
  vicii.regs[0x11] = 0;
  vicii.raster_compare = 0;
  vicii.blank = 1;
  vicii.display_first_line = 55;
  vicii.display_last_line = 247;
  vicii.yscroll = 0;
}

void vicii_reset_state() {
  open_log();
  vicii.vc_inc = 40;
  vicii.raster_line = 0;
  vicii.last_draw_clk = 0;
  vicii.yscroll = vicii.xscroll = 0;
  // blank mirrors DEN ($D011 bit 4): a chip reset with the display off must not
  // start bad lines before the first store to $D011.
  vicii.blank = (vicii.regs[0x11] & 0x10) ? 0 : 1;
  vicii.vcbase = vicii.vc = vicii.rc = 0;
  if (vicii_raster.frame_buffer)
    vicii_raster.line_ptr = vicii_raster.frame_buffer->line[0] + VICII_LINE_X0;
  vicii_raster.dirty.empty = 1;
  vicii_cache_invalidate_all();
  vicii.sprite_data = vicii.sprite_data_buf[0];
  vicii.sprite_data_fill = vicii.sprite_data_buf[1];
  vicii.draw_clk = 63;
  alarm_set(&vicii.draw_alarm, vicii.draw_clk);
  vicii.fetch_clk = 11;
  alarm_set(&vicii.fetch_alarm, vicii.fetch_clk);
  vicii.fetch_state = 0;
  vicii.raster_compare = 0;
  vicii.raster_irq_clk = 0;
  alarm_set(&vicii.raster_alarm, 1);
  vicii.light_pen = vicii_light_pen_state{};
  vicii.regs[0x1A] = 0;
}

void vicii_unset_raster_alarms() {
  vicii.fetch_clk = ALARM_NONE_CLK;
  alarm_cancel(&vicii.fetch_alarm);
  vicii.draw_clk = ALARM_NONE_CLK;
  alarm_cancel(&vicii.draw_alarm);
}

// The guard lowered the CPU clock by amount (a multiple of 19656): the chip's
// clocks follow, the sprite-fetch base clock too.
void vicii_clk_overflow_callback(uint32_t amount, void *) {
  vicii.last_draw_clk -= amount;
  vicii.raster_irq_clk -= amount;
  if (vicii.draw_clk != ALARM_NONE_CLK) vicii.draw_clk -= amount;
  if (vicii.fetch_clk != ALARM_NONE_CLK) vicii.fetch_clk -= amount;
  vicii.sprite_fetch_base_clk -= amount;
  vicii_rebased_total += amount;
}
