// The VIC-II's timing model: the catch-up protocol, the fetch
// event that decides bad lines and sprite DMA and steals the processor's
// cycles, the raster interrupt and the light-pen latch.
#include "core/clock_rewind.h"
#include "vicii/vicii_internal.h"

// Called by the inline catch-up forms when an event is due (or for the
// store form, may be due). d = 0: read form; d > 0: store form.
void vicii_catch_up_slow(uint32_t d) {
  // Either event can make the other due, since a fetch steals cycles and so moves the clock on;
  // the loop ends after a pass in which neither ran.
  if (d == 0) {
    for (;;) {
      bool ran = false;
      if (vicii_cpu_clk() >= vicii.fetch_clk) {
        vicii_fetch_event(0);
        ran = true;
      }
      if (vicii_cpu_clk() >= vicii.draw_clk) {
        vicii_line_end_event(0);
        ran = true;
      }
      if (!ran) return;
    }
  }
  clock_rewind_run(vicii.wiring.clk, d, [] {
    for (;;) {
      bool ran = false;
      // Unlike the read form, a fetch due exactly at the current clock is left waiting here, while
      // a line end due at that clock still runs.
      if (vicii_cpu_clk() > vicii.fetch_clk) {
        vicii_fetch_event(0);
        ran = true;
      }
      if (vicii_cpu_clk() >= vicii.draw_clk) {
        vicii_line_end_event(vicii_cpu_clk() - vicii.draw_clk);
        ran = true;
      }
      if (!ran) return;
    }
  });
}

void vicii_sync_video(int n) {
  if (n <= 0)
    vicii_catch_up_read();
  else
    vicii_catch_up_store(static_cast<uint32_t>(n));
}

void vicii_steal(uint32_t f, uint32_t n) {
  // With n = 0 the n - 1 below would move the interrupt clocks back by one.
  if (n == 0) return;
  interrupt_lines &lines = *vicii.wiring.int_lines;
  // A steal that begins where the last one ended extends it: 43 cycles at clock 1000 run until
  // 1043, and 5 more at 1043 make a single stretch of 48.
  lines.stolen_cycles = f == lines.stolen_until_clk ? lines.stolen_cycles + n : n;
  lines.stolen_until_clk = f + n;
  vicii_cpu_clk() += n;
  lines.irq_clk += n - 1;
  lines.nmi_clk += n - 1;
  vicii.stolen_total += n;
}

namespace {

inline const vicii_dma_step &dma_step(int32_t row, int32_t step) {
  // The masks keep both indices inside the table. A row has at most three steps, so step 3 reads
  // the end marker with its negative delay.
  return vicii_sprite_dma_table.rows[row & 0xFF][step & 3];
}

// The sprite's DMA starts in this line.
inline void start_sprite_dma(vicii_sprite &s) {
  s.dma = 1;
  s.mc = 0;
  // A y-expanded sprite starts with the flip-flop clear and an increment of 0, so MC stays at 0
  // for one more line and the row of data is shown twice.
  s.exp_flop = s.y_expand ? 0 : 1;
  s.mc_inc = s.exp_flop ? 3 : 0;
}

// After the last step of a row (or an empty row): the next bad-line check at
// cycle 11 of the next line when that can be a bad line, else the next DMA check.
inline void after_sprite_fetches(uint32_t base) {
  if (vicii.raster_line >= 47 && vicii.raster_line <= 248) {
    vicii.fetch_state = 0;
    // The base is cycle 54, so 20 cycles on is 74 = 63 + 11; 63 cycles on is cycle 54 again.
    vicii.fetch_clk = base + 20;
  } else {
    vicii.fetch_state = 1;
    vicii.fetch_clk = base + 63;
  }
}

// The DMA check of state 1 (cycle 54): which sprites are fetched for the next line.
void sprite_dma_check() {
  // The bytes fetched since the last check become those the painter reads, and the other buffer is
  // filled next. The swap comes before the early return, so it happens even without sprites.
  uint8_t *t = vicii.sprite_data;
  vicii.sprite_data = vicii.sprite_data_fill;
  vicii.sprite_data_fill = t;
  if (!vicii.sprites_enabled && !vicii.sprite_dma) return;
  uint32_t next = vicii.sprite_dma;
  const int32_t y8 = vicii.raster_line & 0xFF;
  for (int i = 0; i < 8; i++) {
    const uint32_t m = 1u << i;
    vicii_sprite &s = vicii.sprites[i];
    const bool starts = (vicii.sprites_enabled & m) && s.y == y8;
    if (starts && !s.dma) {
      start_sprite_dma(s);
      next |= m;
      continue;
    }
    if (!s.dma) continue;
    s.mc = (s.mc + s.mc_inc) & 63;
    if (s.y_expand) s.exp_flop = !s.exp_flop;
    s.mc_inc = s.exp_flop ? 3 : 0;
    // Twenty-one rows of three bytes bring MC to 63 and end the DMA. A sprite whose Y matches on
    // this very line starts again at once; a match while DMA is still running has no effect.
    if (s.mc == 63) {
      s.dma = 0;
      next &= ~m;
      if (starts) {
        start_sprite_dma(s);
        next |= m;
      }
    }
  }
  vicii.sprite_dma_next = static_cast<uint8_t>(next);
}

// The three data bytes of sprites first..last into the fill buffer.
void fetch_sprite_data(int32_t first, int32_t last) {
  const uint32_t pointers = vicii.bank_base + static_cast<uint32_t>(vicii.regs[0x18] & 0xF0) * 64 + 0x3F8;
  for (int32_t i = first; i <= last && i < 8; i++) {
    const uint32_t p = vicii.ram_base[(pointers + static_cast<uint32_t>(i)) & 0xFFFF];
    const vicii_sprite &s = vicii.sprites[i];
    uint8_t *dst = vicii.sprite_data_fill + 4 * i;
    const uint32_t mc = static_cast<uint32_t>(s.mc) & 63;
    const uint8_t *block = p > 191 ? vicii_ultimax_sprite_block(p) : nullptr;
    if (block) {
      // The offset wraps inside the 64-byte block: MC 62 reads bytes 62, 63 and 0.
      for (uint32_t k = 0; k < 3; k++) dst[k] = block[(mc + k) & 63];
    } else {
      const uint32_t at = vicii.bank_base + p * 64;
      for (uint32_t k = 0; k < 3; k++) dst[k] = vicii.ram_base[(at + ((mc + k) & 63)) & 0xFFFF];
    }
  }
}

// Bad-line check of state 0: the matrix fetch of a bad line.
void fetch_matrix_line() {
  const uint32_t matrix = vicii.bank_base + static_cast<uint32_t>(vicii.regs[0x18] & 0xF0) * 64;
  for (int32_t j = 0; j < 40; j++) {
    const uint32_t offset = static_cast<uint32_t>(vicii.vc + j) & 0x3FF;
    vicii.matrix_buf[j] = vicii.ram_base[(matrix + offset) & 0xFFFF];
    vicii.colour_buf[j] = vicii.colour_ram[offset] & 0x0F;
  }
}

}  // namespace

void vicii_fetch_event(uint32_t late) {
  // The write cycles of the last instruction, which the processor makes even
  // while the VIC-II holds the bus.
  bool window = false;
  uint32_t ws = 0, we = 0;
  if (late >= 1) {
    const uint32_t op = *vicii.wiring.last_opcode & 0xFF, c = vicii_cpu_clk();
    const uint32_t w = vicii.wiring.opcode_write_cycles[op];
    // BRK and JSR end with reads, so their pushes lie before the last cycles; for other opcodes
    // the writes are taken as the last w cycles before c.
    if (op == 0x00) {
      ws = c - 5;
      we = c - 3;
      window = true;
    } else if (op == 0x20) {
      ws = c - 3;
      we = c - 2;
      window = true;
    } else if (w != 0) {
      ws = c - w;
      we = c - 1;
      window = true;
    }
  }
  uint32_t rebased = vicii_rebased_total;
  for (;;) {
    if (rebased != vicii_rebased_total) {
      // The line-end event rebased the clocks (frame hook): so does the window.
      ws -= vicii_rebased_total - rebased;
      we -= vicii_rebased_total - rebased;
      rebased = vicii_rebased_total;
    }
    const uint32_t f = vicii.fetch_clk;
    // Write cycles from f to the window's end are not stolen: with writes at 98 and 99, a fetch at
    // 98 overlaps by 2 and a bad line takes 41 cycles instead of 43.
    const uint32_t overlap = (window && f >= ws && f <= we) ? we - f + 1 : 0;
    if (vicii.fetch_state == 0) {
      // A non-zero value means the line was already checked, so a second event in state 0 cannot
      // fetch the matrix and steal the cycles twice.
      if (vicii.bad_line_check == 0) {
        vicii.bad_line_check = 1;
        vicii.vc = vicii.vcbase;
        const int32_t line = vicii.raster_line;
        if ((line & 7) == vicii.yscroll && vicii.den_seen && line >= 48 && line <= 247) {
          fetch_matrix_line();
          vicii.rc = 0;
          vicii.idle_state = vicii.draw_idle = vicii.idle_source = 0;
          vicii.rc_reset_done = 1;
          vicii.bad_line_check = 2;
          vicii_steal(f, 43 - overlap);
          // The steal moved the clock, so the window moves equally and keeps its distance from it.
          if (overlap == 0) {
            ws += 43;
            we += 43;
          }
          vicii.bad_line = 1;
        }
      }
      if (!vicii.sprites_enabled && !vicii.sprite_dma) {
        const int32_t line = vicii.raster_line;
        uint32_t next = f;
        if (line < 48)
          next += static_cast<uint32_t>(48 - line) * 63;
        else if (line > 246)
          next += static_cast<uint32_t>(360 - line) * 63;
        else
          next += 63;
        vicii.fetch_clk = next;
        alarm_set(&vicii.fetch_alarm, next);
        return;
      }
      vicii.fetch_state = 1;
      vicii.fetch_clk = vicii_line_start(vicii_cpu_clk()) + 54;
    } else if (vicii.fetch_state == 1) {
      sprite_dma_check();
      vicii.dma_row = vicii.sprite_dma_next;
      const uint32_t base = vicii_line_start(f) + 54;
      vicii.sprite_fetch_base_clk = base;
      const vicii_dma_step &first = dma_step(vicii.dma_row, 0);
      if (first.delay < 0) {
        after_sprite_fetches(base);
      } else {
        vicii.fetch_state = 2;
        vicii.fetch_step = 0;
        vicii.fetch_clk = base + static_cast<uint32_t>(first.delay);
      }
    } else {
      const vicii_dma_step &step = dma_step(vicii.dma_row, vicii.fetch_step);
      // A skipped frame leaves out the data bytes but still steals the cycles, so the processor's
      // timing does not change.
      if (!vicii.skip_frame) fetch_sprite_data(step.first, step.last);
      const uint32_t stolen = static_cast<uint32_t>(step.stolen);
      vicii_steal(f, stolen > overlap ? stolen - overlap : 0);
      if (overlap == 0) {
        ws += stolen;
        we += stolen;
      }
      vicii.fetch_step++;
      const uint32_t base = vicii.sprite_fetch_base_clk;
      const vicii_dma_step &next = dma_step(vicii.dma_row, vicii.fetch_step);
      if (vicii.fetch_step >= 3 || next.delay < 0) {
        after_sprite_fetches(base);
      } else {
        vicii.fetch_clk = base + static_cast<uint32_t>(next.delay);
      }
      // The stolen cycles may carry the clock past the end of the line. The next fetch clock is
      // set before this call so that a rebase inside it lowers that clock too.
      if (vicii_cpu_clk() >= vicii.draw_clk) vicii_line_end_event(vicii_cpu_clk() - vicii.draw_clk);
      if (vicii.fetch_clk <= vicii_cpu_clk() && late != 0) {
        if (vicii_cpu_clk() >= vicii.raster_irq_clk)
          vicii_raster_irq_event(vicii_cpu_clk() - vicii.raster_irq_clk);
        continue;
      }
      alarm_set(&vicii.fetch_alarm, vicii.fetch_clk);
      return;
    }
    // With late = 0 one step is done per call, and the catch-up loops call again if more is due.
    if (vicii.fetch_clk <= vicii_cpu_clk() && late != 0) continue;
    alarm_set(&vicii.fetch_alarm, vicii.fetch_clk);
    return;
  }
}

uint32_t vicii_raster_irq_clk_for(int32_t k, uint32_t c) {
  const int32_t l = vicii_line_of(c);
  uint32_t clk = vicii_line_start(c) + static_cast<uint32_t>((k - l) * 63);
  if (k == 0) clk += 1;
  if (k <= l) clk += VICII_CYCLES_PER_FRAME;
  return clk;
}

void vicii_update_raster_compare(int32_t compare) {
  // An unchanged value leaves the alarm alone; the snapshot loader sets the field to -1 first to
  // force the update.
  if (compare == vicii.raster_compare) return;
  vicii.raster_compare = compare;
  // The nine-bit compare value can reach 511, but the last line is 311, so larger values never
  // match.
  if (compare > 311) {
    alarm_cancel(&vicii.raster_alarm);
    return;
  }
  vicii.raster_irq_clk = vicii_raster_irq_clk_for(compare, vicii_cpu_clk());
  alarm_set(&vicii.raster_alarm, vicii.raster_irq_clk);
}

void vicii_raster_irq_event(uint32_t) {
  // The latch bit is set even when the interrupt is masked; the enable bit decides whether the
  // line is raised and bit 7 set.
  vicii.irq_latch |= 1;
  if (vicii.regs[0x1A] & 1) {
    set_irq(vicii.wiring.int_lines, vicii.wiring.int_source, 1, vicii.raster_irq_clk);
    vicii.irq_latch |= 0x80;
  }
  vicii.raster_irq_clk += VICII_CYCLES_PER_FRAME;
  alarm_set(&vicii.raster_alarm, vicii.raster_irq_clk);
}

void vicii_latch_light_pen(uint32_t clk) {
  if (vicii.light_pen.triggered) return;
  vicii.light_pen.triggered = 1;
  const int32_t c = static_cast<int32_t>(clk % 63);
  // Cycle 13 is x = 0, and cycles 0 to 12 continue from the end of the line: cycle 62 gives 392,
  // cycle 0 gives 400. The latched value is half that plus 2, so cycle 13 latches 2.
  const int32_t x = c < 13 ? c * 8 + 400 : (c - 13) * 8;
  vicii.light_pen.x = x / 2 + 2;
  vicii.light_pen.y = vicii_line_of(clk);
  vicii.irq_latch |= 0x08;
  if (vicii.regs[0x1A] & 0x08) {
    vicii.irq_latch |= 0x88;
    set_irq(vicii.wiring.int_lines, vicii.wiring.int_source, 1, clk);
  }
}
