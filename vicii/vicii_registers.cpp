// The processor's view of the VIC-II registers $D000-$D03F (mirrored through
// $D3FF): stores with their effects at the right place of the line, reads with
// their side effects, and the side-effect-free peek.
#include "vicii/vicii_internal.h"

namespace {

// Position is worked out from the processor clock at each call. Code that moves the clock, as
// store_d011 does, must therefore use a cycle taken beforehand if it means the moment of the
// store.
inline int32_t cycle_now() { return static_cast<int32_t>(vicii_cycle_of(vicii_cpu_clk())); }
inline int32_t line_now() { return vicii_line_of(vicii_cpu_clk()); }

// Raster line as $D011/$D012 read it: 311 at cycle 0 of line 0.
inline int32_t read_line() {
  const int32_t l = line_now();
  return (l == 0 && cycle_now() == 0) ? 311 : l;
}

inline void raise_vicii_irq(uint32_t clk) {
  set_irq(vicii.wiring.int_lines, vicii.wiring.int_source, 1, clk);
}
inline void lower_vicii_irq() {
  set_irq(vicii.wiring.int_lines, vicii.wiring.int_source, 0, vicii_cpu_clk());
}

// The sprite DMA check is redone at cycle 55 of this line.
void redo_dma_check() {
  // State, clock and alarm belong together: the alarm has to be set to the same clock as
  // fetch_clk.
  vicii.fetch_state = 1;
  vicii.fetch_clk = vicii_line_start(vicii_cpu_clk()) + 55;
  alarm_set(&vicii.fetch_alarm, vicii.fetch_clk);
}

// Copies `count` columns from `start` of the video matrix and colour RAM, the
// first `dummies` of them as $FF with the colour of the byte at the PC.
void fetch_matrix_now(int32_t start, int32_t count, int32_t dummies) {
  // The clamps keep start + count within the 40 buffer entries and dummies within count. A start
  // beyond 40 gives a negative count, which becomes 0, so nothing is copied.
  if (start < 0) start = 0;
  if (count > 40 - start) count = 40 - start;
  if (count < 0) count = 0;
  if (dummies > count) dummies = count;
  const uint8_t pc_colour = vicii.ram_base[*vicii.wiring.pc & 0xFFFF] & 0x0F;
  for (int32_t j = 0; j < dummies; j++) {
    vicii.matrix_buf[start + j] = 0xFF;
    vicii.colour_buf[start + j] = pc_colour;
  }
  // The high nibble selects the matrix in steps of 1024 bytes: $D018 = 0x15 gives 0x10 * 64 =
  // 0x400 above the bank base.
  const uint32_t matrix =
      vicii.bank_base + static_cast<uint32_t>(vicii.regs[0x18] & 0xF0) * 64;
  for (int32_t j = dummies; j < count; j++) {
    // The offset wraps within 1024 cells and is shared by matrix and colour RAM, so that code and
    // colour stay paired.
    const uint32_t offset = static_cast<uint32_t>(vicii.vc + start + j) & 0x3FF;
    vicii.matrix_buf[start + j] = vicii.ram_base[(matrix + offset) & 0xFFFF];
    vicii.colour_buf[start + j] = vicii.colour_ram[offset] & 0x0F;
  }
}

void store_d011(uint8_t value, int32_t cycle) {
  const int32_t line = vicii.raster_line;
  // Bit 8 of the raster compare.
  vicii_update_raster_compare((vicii.raster_compare & 0xFF) | ((value & 0x80) << 1));
  // DEN seen in line 48 allows bad lines for the frame.
  if (line == 48 && (value & 0x10)) vicii.den_seen = 1;
  // YSCROLL can make or unmake a bad line within the line.
  const int32_t new_yscroll = value & 7;
  if (new_yscroll != vicii.yscroll && line >= 48 && line <= 247) {
    // Both tests need the old vicii.yscroll, so it may not be updated before this point. den_seen
    // may have been set just above by this same store.
    const bool was = vicii.den_seen && (line & 7) == vicii.yscroll;
    const bool now = vicii.den_seen && (line & 7) == new_yscroll;
    if (was && !now) {
      vicii.bad_line = 0;
      if (cycle > 0) {
        vicii.idle_state = vicii.draw_idle = vicii.idle_source = 0;
        // From cycle 14 on the row counter is reset here unless that has already happened in this
        // line; the flag prevents a second reset.
        if (cycle > 13 && !vicii.rc_reset_done) {
          vicii.rc = 0;
          vicii.rc_reset_done = 1;
        }
      }
    } else if (now && !was) {
      // In cycles 11 to 54 there is still time to fetch in this line; how much is fetched depends
      // on the cycle and on the idle state.
      if (cycle >= 11 && cycle <= 54) {
        vicii.bad_line = 1;
        if (cycle <= 13) vicii.rc = 0;
        vicii.rc_reset_done = 1;
        int32_t start, count, dummies;
        // The complete row is fetched, with a dummy for each cycle after 11: none at 11, one at
        // 12, two at 13.
        if (cycle <= 13) {
          start = 0;
          count = 40;
          dummies = cycle - 11;
          // From the idle state the row starts at column 0 but is cut short. At cycle 30, 54 - 30
          // = 24 columns are fetched, three of them dummies, and the counter advances by 24
          // instead of 40.
          vicii.vc_inc = 40;
        } else if (vicii.idle_state) {
          start = 0;
          count = 54 - cycle;
          dummies = 3;
          vicii.vc_inc = count;
        } else {
          // In display state the columns already passed keep their contents: cycle 30 starts at
          // column 16 and takes 24, up to the end of the row. The limit of 39 matters at cycle 54,
          // where the count is 0.
          start = cycle - 14 < 39 ? cycle - 14 : 39;
          count = 54 - cycle;
          dummies = 3;
          vicii.vc_inc = 40;
        }
        // Must precede the fetch, which addresses the matrix through vicii.vc.
        vicii.vc = vicii.vcbase;
        fetch_matrix_now(start, count, dummies);
        vicii.bad_line_check = 2;
        // The processor is held until cycle 54; the interrupt clocks stay.
        const uint32_t resume = vicii_line_start(vicii_cpu_clk()) + 54;
        // The stolen cycles are counted before the clock moves, because the difference is gone
        // afterwards. A store at cycle 30 costs 24 cycles; at cycle 54 nothing is added.
        if (resume > vicii_cpu_clk()) vicii.stolen_total += resume - vicii_cpu_clk();
        vicii_cpu_clk() = resume;
        // Cleared only now, since the choice of columns above depends on it. With a shortened row,
        // draw_idle and idle_source are left as they were.
        vicii.idle_state = 0;
        if (vicii.vc_inc == 40) vicii.draw_idle = vicii.idle_source = 0;
      } else if (cycle <= 57) {
        vicii.bad_line = 1;
        if (vicii.idle_state) vicii.vc_inc = 0;
        vicii.idle_state = vicii.draw_idle = vicii.idle_source = 0;
      } else {
        // After cycle 57 the bad line is only noted in a separate flag, and bad_line keeps its
        // value.
        vicii.late_bad_line = 1;
      }
    }
  }
  // The new YSCROLL.
  vicii.yscroll = new_yscroll;
  // RSEL: the display window's first and last line; a change inside a line where
  // the window starts or ends sets or clears the vertical border at once.
  if ((value ^ vicii.regs[0x11]) & 0x08) {
    if (value & 0x08) {
      vicii.display_first_line = 51;
      vicii.display_last_line = 251;
      // The lines tested are the edges of the setting being left, 247 and 55. The other branch
      // likewise tests 51 and 251.
      if (line == 247 && cycle > 0)
        vicii.vborder = 1;
      else if (!vicii.blank && line == 55 && cycle > 0)
        vicii.vborder = 0;
    } else {
      vicii.display_first_line = 55;
      vicii.display_last_line = 247;
      if (!vicii.blank && line == 51 && cycle > 0)
        vicii.vborder = 0;
      else if (line == 251 && cycle > 0)
        vicii.vborder = 1;
    }
  }
  // The register and the blanking (DEN clear).
  vicii.regs[0x11] = value;
  // Set after the border tests, which therefore work with the DEN state from before this store.
  vicii.blank = (value & 0x10) ? 0 : 1;
  // The video mode from ECM, BMM and MCM.
  vicii_mode_change(((value & 0x60) | (vicii.regs[0x16] & 0x10)) / 16, cycle);
}

void store_d012(uint8_t value) {
  // The old compare value is kept because vicii_update_raster_compare replaces it, while the match
  // tests need both.
  const int32_t old = vicii.raster_compare;
  const int32_t compare = (old & 0x100) | value;
  vicii_update_raster_compare(compare);
  // With the raster interrupt disabled, the new compare value is all that this store changes.
  if (!(vicii.regs[0x1A] & 1)) return;
  bool match = false;
  const int32_t line = line_now();
  if (*vicii.wiring.rmw_flag) {
    // The first write of the instruction put the value read (the current line) there.
    int32_t l = line;
    if (cycle_now() == 0) l = l == 0 ? 311 : l - 1;
    // The first write changes only the low eight bits, so it can match only if bit 8 already
    // agrees. A line equal to the old compare value is no new match.
    match = l != old && (l & 0x100) == (old & 0x100);
  }
  if (compare == line && compare != old) match = true;
  if (match) {
    // Bit 0 is the raster source, bit 7 the summary bit for an active interrupt.
    vicii.irq_latch |= 0x81;
    raise_vicii_irq(vicii_cpu_clk());
  }
}

void store_d015(uint8_t value, int32_t cycle) {
  // Only a newly enabled sprite needs the check repeated; disabling one does not.
  if (cycle == 55 && (value & ~vicii.sprites_enabled)) redo_dma_check();
  // With no sprite enabled or being fetched, the next fetch event may lie far ahead. The first
  // sprite switched on must bring it forward, or its DMA check would come too late.
  if (!vicii.sprites_enabled && !vicii.sprite_dma && value) {
    const int32_t line = vicii.raster_line;
    if ((vicii.fetch_state == 0 && vicii.fetch_clk > vicii_cpu_clk() && cycle >= 12 && cycle <= 54) ||
        line < 48 || line > 247) {
      // 117 is 63 + 54: on a line of 63 cycles, that is cycle 54 of the next line, used once this
      // line's has passed.
      const uint32_t target = vicii_line_start(vicii_cpu_clk()) + (cycle > 54 ? 117 : 54);
      // The event is only ever moved earlier, so one that is already due sooner is kept.
      if (target < vicii.fetch_clk) {
        vicii.fetch_state = 1;
        vicii.fetch_clk = target;
        alarm_set(&vicii.fetch_alarm, target);
      }
    }
  }
  // Written last, because the tests above compare the new value with the old enable bits.
  vicii.regs[0x15] = value;
  vicii.sprites_enabled = value;
}

void store_d016(uint8_t value, int32_t cycle) {
  const int32_t old = vicii.regs[0x16];
  if ((value & 7) != vicii.xscroll) {
    // Up to cycle 16 the new scroll still applies to this line; later it waits for the next. A
    // skipped frame has no line to protect, so it takes the value at once.
    if (cycle <= 16 || vicii.skip_frame)
      vicii.xscroll = value & 7;
    else
      vicii_int_next_line(&vicii.xscroll, value & 7);
  }
  if ((value ^ old) & 0x08) {
    const bool set = (value & 0x08) != 0;
    // CSEL set gives a window from x 32 to 352, clear one from 39 to 343. Each edge has its own
    // deadline, cycle 17 for the left and 56 for the right, so one store can change the right edge
    // now and the left edge on the next line.
    const int32_t left = set ? 32 : 39, right = set ? 352 : 343;
    if (cycle <= 17)
      vicii.border_left_x = left;
    else
      vicii_int_next_line(&vicii.border_left_x, left);
    if (cycle <= 56)
      vicii.border_right_x = right;
    else
      vicii_int_next_line(&vicii.border_right_x, right);
    // A change exactly at an edge makes the border miss its switch: widening at cycle 17 leaves it
    // closed for the whole line, narrowing at cycle 56 leaves the right side open.
    if (set && cycle == 17) vicii.whole_line_border = 1;
    if (!set && cycle == 56 && (!vicii.vborder || vicii.left_border_open))
      vicii.right_border_opened = 1;
  }
  vicii.regs[0x16] = value;
  // The three mode bits become a number from 0 to 7. $D011 = 0x3B and $D016 = 0x18 give (0x20 |
  // 0x10) / 16 = 3, multicolour bitmap.
  vicii_mode_change(((vicii.regs[0x11] & 0x60) | (value & 0x10)) / 16, cycle);
}

void store_d017(uint8_t value, int32_t cycle) {
  for (int i = 0; i < 8; i++) {
    vicii_sprite &s = vicii.sprites[i];
    s.y_expand = (value >> i) & 1;
    // Clearing the expansion while the flip-flop is 0 forces it to 1. At cycle 15 the data counter
    // then takes its odd step from the crunch table, before that the normal 3 bytes; after cycle
    // 15 the step is left alone.
    if (!s.y_expand && !s.exp_flop) {
      if (cycle == 15)
        s.mc_inc = vicii_crunch_table[s.mc & 63];
      else if (cycle < 15)
        s.mc_inc = 3;
      s.exp_flop = 1;
    }
  }
  vicii.regs[0x17] = value;
}

void store_d019(uint8_t value) {
  // A read-modify-write instruction first writes back the value it read, which acknowledges every
  // latched source, so the entire latch is cleared.
  if (*vicii.wiring.rmw_flag) {
    vicii.irq_latch = 0;
  } else {
    // Writing a 1 clears that source. Bit 7 is dropped too and set again only if an enabled source
    // remains: latch 0x85 with 0x01 written leaves 0x04, and 0x84 if $D01A enables bit 2.
    vicii.irq_latch &= ~((value & 0x0Fu) | 0x80u);
    if (vicii.irq_latch & static_cast<uint32_t>(vicii.regs[0x1A])) vicii.irq_latch |= 0x80;
  }
  if (vicii.irq_latch & 0x80)
    raise_vicii_irq(vicii_cpu_clk());
  else
    lower_vicii_irq();
}

void store_d01a(uint8_t value) {
  vicii.regs[0x1A] = value & 0x0F;
  // Enabling a source that is already latched raises the interrupt at once; disabling the last
  // active one lowers the line but keeps its latch bit.
  if (vicii.irq_latch & static_cast<uint32_t>(vicii.regs[0x1A])) {
    vicii.irq_latch |= 0x80;
    raise_vicii_irq(vicii_cpu_clk());
  } else {
    vicii.irq_latch &= ~0x80u;
    lower_vicii_irq();
  }
}

// Per-sprite flags of $D01B and $D01C, each through vicii_int_by_sprite (in this
// line for a sprite still to come, else from the next); only changed bits go there.
void store_sprite_flags(int r, uint8_t value, int32_t cycle) {
  // Must be taken before the register is overwritten at the end.
  const int32_t changed = (value ^ vicii.regs[r]) & 0xFF;
  for (int i = 0; i < 8; i++) {
    if (!(changed & (1 << i))) continue;
    vicii_sprite &s = vicii.sprites[i];
    int32_t *field = r == 0x1B ? &s.in_background : &s.multicolour;
    vicii_int_by_sprite(i, field, (value >> i) & 1, cycle);
  }
  vicii.regs[r] = value;
}

}  // namespace

void vicii_place_sprite_x(int n, int32_t x9, int32_t raster_x) {
  vicii_sprite &s = vicii.sprites[n & 7];
  int32_t p = x9 + 8;
  // Positions beyond 456 wrap by 504 pixels, the 63 cycles of a line times 8: x9 = 500 gives 508
  // and becomes 4. From 512 up the sprite is put at 384.
  if (p > 456) p = p <= 511 ? x9 - 496 : 384;
  const int32_t b = raster_x + 8;
  const int32_t q = s.x;
  // Moving left: if the beam has not passed the new position, the sprite moves now. If it has
  // passed the new but not the old one, the sprite would start at neither, so it goes to 384 for
  // this line. Past both, it has already started and stays.
  if (p < q) {
    if (b <= p)
      s.x = p;
    else if (b < q)
      s.x = 384;
  } else if (b < q) {
    s.x = p;
  }
  // The final position is queued for the next line even if it was set above, because this line may
  // have left the sprite at 384 or at its old place.
  if (vicii.skip_frame)
    s.x = p;
  else
    vicii_queue_change(&vicii.next_line_changes, 0, VICII_CHANGE_NUMBER, &s.x,
                       static_cast<uintptr_t>(static_cast<uint32_t>(p)));
}

// With the extension on, only the low three bits exist, so 0xF8 marks the others as reading 1;
// without it all eight do. vicii_register_peek applies this mask.
void vicii_use_register_2f(int enabled) {
  vicii.reg2f_enabled = enabled ? 1 : 0;
  vicii_unimplemented_bits[0x2F] = enabled ? 0xF8 : 0xFF;
}

void vicii_register_store(uint32_t addr, uint8_t value) {
  // The chip must be brought up to the moment of the write before cycle and position are taken,
  // and a line end that is due must be handled first, or the store would act on the line before.
  vicii_catch_up_store(*vicii.wiring.rmw_flag + 1);
  if (vicii_cpu_clk() >= vicii.draw_clk) vicii_line_end_event(vicii_cpu_clk() - vicii.draw_clk);
  // The registers repeat every 64 bytes, so $D060 is the same as $D020.
  const int r = static_cast<int>(addr & 0x3F);
  const int32_t cycle = cycle_now();
  const int32_t rx = vicii_raster_x(cycle);
  if (r <= 0x0F) {
    if (vicii.regs[r] == value) return;
    const int n = r / 2;
    vicii.regs[r] = value;
    if (!(r & 1)) {
      // The ninth bit of x comes from $D010, so the low byte must be joined with this sprite's bit
      // there before placing.
      vicii_place_sprite_x(n, value + (((vicii.regs[0x10] >> n) & 1) ? 256 : 0), rx);
    } else {
      // A Y value that matches the current line at cycle 55 can still start the sprite, so the
      // check is repeated.
      if (cycle == 55 && value == (vicii.raster_line & 0xFF)) redo_dma_check();
      vicii.sprites[n].y = value;
    }
    return;
  }
  switch (r) {
    case 0x10:
      if (vicii.regs[r] == value) return;
      vicii.regs[r] = value;
      // Each sprite is placed again from its low byte and its new high bit, including those whose
      // bit did not change.
      for (int n = 0; n < 8; n++)
        vicii_place_sprite_x(n, vicii.regs[2 * n] + (((value >> n) & 1) ? 256 : 0), rx);
      return;
    case 0x11:
      store_d011(value, cycle);
      return;
    case 0x12:
      if (vicii.regs[r] == value) return;
      vicii.regs[r] = value;
      store_d012(value);
      return;
    case 0x15:
      store_d015(value, cycle);
      return;
    case 0x16:
      store_d016(value, cycle);
      return;
    case 0x17:
      if (vicii.regs[r] == value) return;
      store_d017(value, cycle);
      return;
    case 0x18:
      // An unchanged value is skipped; otherwise the register is written first, as
      // fetch_matrix_now also takes its matrix address from there.
      if (vicii.regs[r] == value) return;
      vicii.regs[r] = value;
      vicii_recompute_pointers(cycle);
      return;
    case 0x19:
      store_d019(value);
      return;
    case 0x1A:
      store_d01a(value);
      return;
    case 0x1B:
    case 0x1C:
      if (vicii.regs[r] == value) return;
      store_sprite_flags(r, value, cycle);
      return;
    case 0x1D:
      if (vicii.regs[r] == value) return;
      vicii.regs[r] = value;
      for (int n = 0; n < 8; n++) vicii.sprites[n].x_expand = (value >> n) & 1;
      return;
    default:
      break;
  }
  if (r >= 0x20 && r <= 0x2E) {
    // Colours have four bits, and the comparison below uses the reduced value, so 0x06 followed by
    // 0xF6 is no change.
    const int32_t v = value & 0x0F;
    if (vicii.regs[r] == v) return;
    vicii.regs[r] = v;
    if (r == 0x20) {
      vicii_int_by_pixel(&vicii.border_changes, &vicii.border_colour, v, cycle);
    } else if (r == 0x21) {
      // bg_fill is what gets painted and stays put while the background is hidden; bg_colour
      // follows the register regardless. Both changes take effect at the same cycle.
      if (!vicii.bg_hidden) vicii_int_by_pixel(&vicii.bg_changes, &vicii.bg_fill, v, cycle);
      vicii_int_by_pixel(&vicii.bg_changes, &vicii.bg_colour, v, cycle);
    } else if (r <= 0x24) {
      // $D022-$D024 go to entries 1 to 3, matching the index code >> 6 in extended-colour text.
      vicii_int_by_column(&vicii.ext_bg[r - 0x21], v, cycle);
    } else if (r <= 0x26) {
      int32_t *target = r == 0x25 ? &vicii.sprite_mc1 : &vicii.sprite_mc2;
      // The two shared sprite colours change within this line up to cycle 31, afterwards from the
      // next line.
      if (cycle <= 31)
        *target = v;
      else
        vicii_int_next_line(target, v);
    } else {
      const int n = r - 0x27;
      vicii_int_by_sprite(n, &vicii.sprites[n].colour, v, cycle);
    }
    return;
  }
  if (r == 0x2F && vicii.reg2f_enabled) {
    // The five missing bits are stored as 1, so reads need no extra masking.
    vicii.regs[r] = value | 0xF8;
    vicii.wiring.set_extra_key_lines(value);
  }
  // $13, $14, $1E, $1F, $30-$3F (and $2F without the extension): ignored.
}

uint8_t vicii_register_read(uint32_t addr) {
  // Pending events must be processed first, since they can change the latches and collisions about
  // to be read.
  vicii_catch_up_read();
  const int r = static_cast<int>(addr & 0x3F);
  switch (r) {
    case 0x11:
      return static_cast<uint8_t>(((read_line() & 0x100) >> 1) | (vicii.regs[0x11] & 0x7F));
    case 0x12:
      return static_cast<uint8_t>(read_line() & 0xFF);
    case 0x13:
      return static_cast<uint8_t>(vicii.light_pen.x);
    case 0x14:
      return static_cast<uint8_t>(vicii.light_pen.y);
    case 0x16:
      return static_cast<uint8_t>(vicii.regs[0x16] | 0xC0);
    case 0x18:
      return static_cast<uint8_t>(vicii.regs[0x18] | 0x01);
    case 0x19: {
      uint32_t v = (vicii.irq_latch & 0xFF) | 0x70;
      // The raster bit is reported as soon as the line matches, even if the latch does not hold it
      // yet. The latch itself is not changed.
      if (line_now() == vicii.raster_compare && (vicii.regs[0x1A] & 1)) v |= 1;
      return static_cast<uint8_t>(v);
    }
    case 0x1E:
    case 0x1F: {
      const bool ss = r == 0x1E;
      // bit is the interrupt source of the register being read, keep the raster source and the
      // other collision. If one of those is latched, the interrupt line stays raised; otherwise
      // bit 7 is cleared and the line lowered.
      const uint32_t keep = ss ? 0x03 : 0x05, bit = ss ? 0x04 : 0x02;
      if (vicii.irq_latch & keep) {
        vicii.irq_latch &= ~bit;
      } else {
        vicii.irq_latch &= ~(bit | 0x80u);
        lower_vicii_irq();
      }
      uint8_t &latch = ss ? vicii.ss_collisions : vicii.sb_collisions;
      const int32_t check = ss ? vicii.check_ss_coll : vicii.check_sb_coll;
      uint8_t v = 0;
      // With the collision check switched off the program reads 0. The latch is emptied in both
      // cases, so collisions are reported once.
      if (check) {
        v = latch;
        vicii.regs[r] = v;
      }
      latch = 0;
      return v;
    }
    case 0x2F:
      return vicii.reg2f_enabled ? static_cast<uint8_t>(vicii.regs[0x2F]) : 0xFF;
    default:
      break;
  }
  if (r >= 0x30) return 0xFF;
  // The upper four bits of these registers do not exist and read as 1: colour 6 reads as 0xF6.
  if (r == 0x1A || (r >= 0x20 && r <= 0x2E)) return static_cast<uint8_t>(vicii.regs[r] | 0xF0);
  return static_cast<uint8_t>(vicii.regs[r]);
}

// Follows the read function but neither catches up nor clears anything, so looking at a register
// leaves the emulation undisturbed. Collisions are returned with their latch intact.
uint8_t vicii_register_peek(uint32_t addr) {
  const int r = static_cast<int>(addr & 0x3F);
  switch (r) {
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
      break;
    case 0x19: {
      uint32_t v = (vicii.irq_latch & 0xFF) | 0x70;
      if (line_now() == vicii.raster_compare && (vicii.regs[0x1A] & 1)) v |= 1;
      return static_cast<uint8_t>(v);
    }
    case 0x1E:
      return vicii.ss_collisions;
    case 0x1F:
      return vicii.sb_collisions;
    default:
      // Missing bits come from the table as 1, in place of the separate cases of the read
      // function.
      return static_cast<uint8_t>(vicii.regs[r] | vicii_unimplemented_bits[r]);
  }
  if (r == 0x11)
    return static_cast<uint8_t>(((read_line() & 0x100) >> 1) | (vicii.regs[0x11] & 0x7F));
  if (r == 0x12) return static_cast<uint8_t>(read_line() & 0xFF);
  if (r == 0x13) return static_cast<uint8_t>(vicii.light_pen.x);
  return static_cast<uint8_t>(vicii.light_pen.y);
}
