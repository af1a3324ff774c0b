// The snapshot module "VIC-II" 1.0: one row table of the body, walked by the
// writer and by the reader. The reader reads the whole body into a scratch
// record, checks every field it takes (raster position, RAM offset, bank
// base, counters, sprite counters, fetch state and clock), and only then
// commits it and rebuilds the derived state. The sprite-fetch position that
// the body does not hold (the DMA row and its step) is rebuilt from the
// stored fetch clock.
#include <cstddef>

#include "core/snapshot.h"
#include "vicii/vicii_draw_internal.h"
#include "vicii/vicii_internal.h"

namespace {

constexpr uint8_t MAJOR = 1, MINOR = 0;
constexpr const char *MODULE = "VIC-II";

struct body {
  uint8_t den_seen, bad_line, vborder;
  uint8_t colour_buf[40];
  uint8_t colour_ram[1024];
  uint8_t idle_state, pen_triggered, pen_x, pen_y;
  uint8_t matrix_buf[40];
  uint8_t sprite_dma_next;
  uint32_t ram_offset;
  uint8_t raster_cycle;
  uint16_t raster_line;
  uint8_t regs[64];
  uint8_t sb_collisions, sprite_dma, ss_collisions;
  uint16_t bank_base, vc;
  uint8_t vc_inc;
  uint16_t vcbase;
  uint8_t irq_latch;
  uint8_t sprites[24];  // MC, MC increment, expansion flip-flop per sprite
  uint32_t fetch_delta;
  uint8_t fetch_state;
};

#define NUM(f) SNAP_FIELD(body, f)
#define BYTES(f) SNAP_FIELD_BYTES_OF(body, f)
const snap_field fields[] = {
    NUM(den_seen),      NUM(bad_line),      NUM(vborder),       BYTES(colour_buf),
    BYTES(colour_ram),  NUM(idle_state),    NUM(pen_triggered), NUM(pen_x),
    NUM(pen_y),         BYTES(matrix_buf),  NUM(sprite_dma_next), NUM(ram_offset),
    NUM(raster_cycle),  NUM(raster_line),   BYTES(regs),        NUM(sb_collisions),
    NUM(sprite_dma),    NUM(ss_collisions), NUM(bank_base),     NUM(vc),
    NUM(vc_inc),        NUM(vcbase),        NUM(irq_latch),     BYTES(sprites),
    NUM(fetch_delta),   NUM(fetch_state),
};
#undef NUM
#undef BYTES

inline uint8_t flag(int32_t v) { return v ? 1 : 0; }

void fill_body(body &b) {
  b.den_seen = flag(vicii.den_seen);
  b.bad_line = flag(vicii.bad_line);
  b.vborder = flag(vicii.vborder);
  std::memcpy(b.colour_buf, vicii.colour_buf, 40);
  std::memcpy(b.colour_ram, vicii.colour_ram, 1024);
  b.idle_state = flag(vicii.idle_state);
  b.pen_triggered = flag(vicii.light_pen.triggered);
  b.pen_x = static_cast<uint8_t>(vicii.light_pen.x);
  b.pen_y = static_cast<uint8_t>(vicii.light_pen.y);
  std::memcpy(b.matrix_buf, vicii.matrix_buf, 40);
  b.sprite_dma_next = vicii.sprite_dma_next;
  b.ram_offset = static_cast<uint32_t>(vicii.ram_base - vicii.wiring.ram);
  b.raster_cycle = static_cast<uint8_t>(vicii_cycle_of(vicii_cpu_clk()));
  b.raster_line = static_cast<uint16_t>(vicii_line_of(vicii_cpu_clk()));
  for (int i = 0; i < 64; i++) b.regs[i] = static_cast<uint8_t>(vicii.regs[i]);
  b.sb_collisions = vicii.sb_collisions;
  b.sprite_dma = vicii.sprite_dma;
  b.ss_collisions = vicii.ss_collisions;
  b.bank_base = static_cast<uint16_t>(vicii.bank_base);
  b.vc = static_cast<uint16_t>(vicii.vc);
  b.vc_inc = static_cast<uint8_t>(vicii.vc_inc);
  b.vcbase = static_cast<uint16_t>(vicii.vcbase);
  b.irq_latch = static_cast<uint8_t>(vicii.irq_latch);
  for (int i = 0; i < 8; i++) {
    b.sprites[3 * i] = static_cast<uint8_t>(vicii.sprites[i].mc);
    b.sprites[3 * i + 1] = static_cast<uint8_t>(vicii.sprites[i].mc_inc);
    b.sprites[3 * i + 2] = static_cast<uint8_t>(vicii.sprites[i].exp_flop);
  }
  b.fetch_delta = vicii.fetch_clk - vicii_cpu_clk();
  b.fetch_state = static_cast<uint8_t>(vicii.fetch_state);
}

int refuse(const char *what, unsigned value) {
  log_err(vicii.log, "VIC-II snapshot: %s out of range (%u).", what, value);
  return -1;
}

// The sprite-fetch position of a fetch in state 2 at clock f: the DMA row of
// the mask decided at cycle 54 and the step due at f. -1 when no step of
// the row is due at f.
int fetch_position(uint8_t mask, uint32_t f, uint32_t *base, int32_t *step) {
  // Cycle 54 of the line whose fetches run: the last such clock not after f
  // (a step lies at most 14 cycles after it, perhaps in the next line).
  const uint32_t b = f - (f + VICII_CYCLES_PER_LINE - 54) % VICII_CYCLES_PER_LINE;
  for (int32_t s = 0; s < 3; s++) {
    const vicii_dma_step &row = vicii_sprite_dma_table.rows[mask][s];
    if (row.delay < 0) break;
    if (b + static_cast<uint32_t>(row.delay) == f) {
      *base = b;
      *step = s;
      return 0;
    }
  }
  return -1;
}

// Every field the reader takes, checked; 0 when the body can be committed.
int check_body(const body &b, uint32_t *fetch_base, int32_t *fetch_step) {
  const int32_t cycle = static_cast<int32_t>(vicii_cycle_of(vicii_cpu_clk()));
  const int32_t line = vicii_line_of(vicii_cpu_clk());
  if (b.raster_cycle != cycle) {
    log_err(vicii.log, "Not matching raster cycle (%d) in snapshot; should be %d.", b.raster_cycle,
            cycle);
    return -1;
  }
  if (b.raster_line != line) {
    log_err(vicii.log, "VIC-II: Not matching raster line (%d) in snapshot; should be %d.",
            b.raster_line, line);
    return -1;
  }
  if (b.ram_offset != 0) return refuse("RAM offset", b.ram_offset);
  if (b.bank_base & 0x3FFF) return refuse("bank base", b.bank_base);
  if (b.vc > 0x3FF) return refuse("video counter", b.vc);
  if (b.vcbase > 0x3FF) return refuse("video counter base", b.vcbase);
  if (b.vc_inc > 40) return refuse("video counter increment", b.vc_inc);
  for (int i = 0; i < 40; i++)
    if (b.colour_buf[i] > 15) return refuse("colour buffer entry", b.colour_buf[i]);
  for (int i = 0; i < 1024; i++)
    if (b.colour_ram[i] > 15) return refuse("colour RAM entry", b.colour_ram[i]);
  for (int i = 0; i < 8; i++) {
    if (b.sprites[3 * i] > 63) return refuse("sprite MC", b.sprites[3 * i]);
    if (b.sprites[3 * i + 2] > 1) return refuse("sprite expansion flip-flop", b.sprites[3 * i + 2]);
  }
  if (b.fetch_state > 2) return refuse("fetch state", b.fetch_state);
  // The fetch event is never more than a frame ahead (the longest wait is
  // from line 247 to line 48 of the next frame), and never behind.
  if (b.fetch_delta > VICII_CYCLES_PER_FRAME) return refuse("fetch clock", b.fetch_delta);
  if (b.fetch_state == 2 &&
      fetch_position(b.sprite_dma_next, vicii_cpu_clk() + b.fetch_delta, fetch_base, fetch_step) < 0)
    return refuse("sprite fetch clock", b.fetch_delta);
  return 0;
}

void commit(const body &b, uint32_t fetch_base, int32_t fetch_step) {
  vicii.den_seen = b.den_seen ? 1 : 0;
  vicii.bad_line = b.bad_line ? 1 : 0;
  vicii.vborder = b.vborder ? 1 : 0;
  std::memcpy(vicii.colour_buf, b.colour_buf, 40);
  std::memcpy(vicii.colour_ram, b.colour_ram, 1024);
  vicii.idle_state = b.idle_state ? 1 : 0;
  vicii.draw_idle = vicii.idle_state;
  vicii.light_pen.triggered = b.pen_triggered ? 1 : 0;
  vicii.light_pen.x = b.pen_x;
  vicii.light_pen.y = b.pen_y;
  std::memcpy(vicii.matrix_buf, b.matrix_buf, 40);
  vicii.sprite_dma_next = b.sprite_dma_next;
  vicii.ram_base = vicii.wiring.ram + b.ram_offset;
  // Register values as the stores keep them.
  for (int i = 0; i < 64; i++) {
    int32_t v = b.regs[i];
    if (i == 0x1A || (i >= 0x20 && i <= 0x2E)) v &= 0x0F;
    if (i == 0x2F && vicii.reg2f_enabled) v |= 0xF8;
    vicii.regs[i] = v;
  }
  vicii.sb_collisions = b.sb_collisions;
  vicii.sprite_dma = b.sprite_dma;
  vicii.ss_collisions = b.ss_collisions;
  vicii.bank_base = b.bank_base;
  vicii.vc = b.vc;
  vicii.vc_inc = b.vc_inc;
  vicii.vcbase = b.vcbase;
  vicii.irq_latch = b.irq_latch;
  for (int i = 0; i < 8; i++) {
    vicii.sprites[i].mc = b.sprites[3 * i];
    vicii.sprites[i].mc_inc = b.sprites[3 * i + 1];
    vicii.sprites[i].exp_flop = b.sprites[3 * i + 2];
  }
  vicii.fetch_state = b.fetch_state;
  vicii.fetch_clk = vicii_cpu_clk() + b.fetch_delta;
  vicii.dma_row = b.sprite_dma_next;
  vicii.fetch_step = fetch_step;
  vicii.sprite_fetch_base_clk = fetch_base;
}

// After the commit: the state derived from the registers, every change at once.
void rebuild_derived() {
  const int32_t *r = vicii.regs;
  const int32_t skip = vicii.skip_frame;
  vicii.skip_frame = 1;
  vicii.next_line_changes.count = vicii.column_changes.count = 0;
  vicii.bg_changes.count = vicii.border_changes.count = 0;
  vicii.changes_pending = 0;
  vicii.raster_compare = -1;
  vicii_update_raster_compare(((r[0x11] & 0x80) << 1) | r[0x12]);
  vicii_recompute_pointers(static_cast<int>(vicii_cycle_of(vicii_cpu_clk())));
  for (int k = 0; k < 8; k++) {
    vicii_sprite &s = vicii.sprites[k];
    vicii_place_sprite_x(k, r[2 * k] | (((r[0x10] >> k) & 1) << 8), -1000);
    s.y = r[1 + 2 * k];
    s.x_expand = (r[0x1D] >> k) & 1;
    s.y_expand = (r[0x17] >> k) & 1;
    s.multicolour = (r[0x1C] >> k) & 1;
    s.in_background = (r[0x1B] >> k) & 1;
    s.colour = r[0x27 + k] & 0x0F;
    s.dma = (vicii.sprite_dma_next >> k) & 1;
  }
  vicii.xscroll = r[0x16] & 7;
  vicii.yscroll = r[0x11] & 7;
  vicii.blank = (r[0x11] & 0x10) ? 0 : 1;
  vicii.border_colour = r[0x20] & 0x0F;
  vicii.bg_colour = r[0x21] & 0x0F;
  for (int i = 1; i <= 3; i++) vicii.ext_bg[i] = r[0x21 + i] & 0x0F;
  vicii.sprite_mc1 = r[0x25] & 0x0F;
  vicii.sprite_mc2 = r[0x26] & 0x0F;
  vicii.raster_line = vicii_line_of(vicii_cpu_clk());
  vicii.sprites_enabled = static_cast<uint8_t>(r[0x15]);
  const bool rsel = r[0x11] & 0x08, csel = r[0x16] & 0x08;
  vicii.display_first_line = rsel ? 51 : 55;
  vicii.display_last_line = rsel ? 251 : 247;
  vicii.border_left_x = csel ? 32 : 39;
  vicii.border_right_x = csel ? 352 : 343;
  vicii.bad_line_check = 0;
  vicii.video_mode = -1;
  vicii_mode_change(((r[0x11] & 0x60) | (r[0x16] & 0x10)) / 16, 0);
  if (vicii.idle_state) {
    vicii.idle_source = (r[0x11] & 0x40) ? 2 : 1;
    vicii.idle_byte = vicii_idle_fetch_byte();
  } else {
    vicii.idle_source = 0;
  }
  vicii.skip_frame = skip;
  if (vicii_raster.frame_buffer)
    vicii_raster.line_ptr = vicii_raster.frame_buffer->line[vicii.raster_line] + VICII_LINE_X0;
}

}  // namespace

int vicii_snapshot_save(snap_file *file) {
  snap_module *m = snap_module_begin(file, MODULE, MAJOR, MINOR);
  if (!m) return -1;
  body b{};
  fill_body(b);
  if (snap_fields_put(m, fields, &b) < 0) {
    snap_module_end(m);
    return -1;
  }
  return snap_module_end(m);
}

int vicii_snapshot_load(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, MODULE, &major, &minor);
  if (!m) return -1;
  if (major > MAJOR || minor != MINOR) {
    log_err(vicii.log, "Snapshot module version (%d.%d) newer than %d.%d.", major, minor, MAJOR,
            MINOR);
    snap_module_end(m);
    return -1;
  }
  body b{};
  if (snap_fields_get(m, fields, &b, minor, nullptr) < 0) {
    snap_module_end(m);
    return -1;
  }
  uint32_t fetch_base = 0;
  int32_t fetch_step = 0;
  if (check_body(b, &fetch_base, &fetch_step) < 0) {
    snap_module_end(m);
    return -1;
  }
  commit(b, fetch_base, fetch_step);
  rebuild_derived();
  const uint32_t line_start = vicii_line_start(vicii_cpu_clk());
  vicii.draw_clk = line_start + VICII_CYCLES_PER_LINE;
  vicii.last_draw_clk = line_start;
  alarm_set(&vicii.draw_alarm, vicii.draw_clk);
  alarm_set(&vicii.fetch_alarm, vicii.fetch_clk);
  if (vicii.irq_latch & 0x80) set_irq(vicii.wiring.int_lines, vicii.wiring.int_source, 1, vicii_cpu_clk());
  vicii_raster.force_redraw = 1;
  vicii_raster.force_redraw_count = 0;
  snap_module_end(m);
  return 0;
}
