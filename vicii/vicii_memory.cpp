// Colour RAM, the video bank and RAM selection, the memory pointers derived
// from $D018, and the store handlers of the video bank's RAM.
#include "vicii/vicii_internal.h"

namespace {

vicii_memory_links links = {nullptr, nullptr, nullptr, nullptr};
const uint8_t blank_chargen[4096] = {};

// Our generator of the colour RAM's high nibble (xorshift32; any seed but 0).
uint32_t random_state = 0x2545F491u;

inline uint8_t next_random() {
  uint32_t x = random_state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random_state = x;
  return static_cast<uint8_t>(x >> 24);
}

inline const uint8_t *chargen() {
  return links.chargen_image ? links.chargen_image : blank_chargen;
}
inline bool ultimax() { return links.ultimax && links.rom_high && links.ultimax(); }
inline uint32_t romh_bank() { return links.romh_bank ? static_cast<uint32_t>(links.romh_bank()) : 0; }

// The store form of the catch-up with its final check of the line end.
void catch_up_for_selection() {
  vicii_catch_up_store(*vicii.wiring.rmw_flag + 1);
  if (vicii_cpu_clk() >= vicii.draw_clk) vicii_line_end_event(vicii_cpu_clk() - vicii.draw_clk);
}

// The catch-up of a store into the video bank's RAM: a store in the very cycle
// of a due fetch lands before that fetch.
inline void ram_store_catch_up(uint32_t addr, uint8_t value) {
  if (vicii.skip_frame) return;
  for (;;) {
    bool ran = false;
    uint32_t w = vicii_cpu_clk() - *vicii.wiring.rmw_flag - 1;
    if (w >= vicii.fetch_clk) {
      if (w == vicii.fetch_clk) vicii.ram_base[addr & 0xFFFF] = value;
      vicii_fetch_event(vicii_cpu_clk() - vicii.fetch_clk);
      ran = true;
    }
    w = vicii_cpu_clk() - *vicii.wiring.rmw_flag - 1;
    if (w >= vicii.draw_clk) {
      vicii_line_end_event(0);
      ran = true;
    }
    if (!ran) return;
  }
}

}  // namespace

const uint8_t *vicii_ultimax_sprite_block(uint32_t p) {
  if (p < 192 || p > 255 || !ultimax()) return nullptr;
  return links.rom_high + romh_bank() * 0x2000 + 0x1000 + (p - 192) * 64;
}

void vicii_link_memory(const vicii_memory_links &l) { links = l; }

void vicii_colour_ram_seed(uint32_t seed) { random_state = seed ? seed : 0x2545F491u; }

void vicii_colour_ram_store(uint32_t addr, uint8_t value) {
  vicii.colour_ram[addr & 0x3FF] = value & 0x0F;
}

uint8_t vicii_colour_ram_read(uint32_t addr) {
  return static_cast<uint8_t>((next_random() & 0xF0) | vicii.colour_ram[addr & 0x3FF]);
}

uint8_t vicii_idle_fetch_byte() {
  const uint32_t offset = (vicii.regs[0x11] & 0x40) ? 0x39FF : 0x3FFF;
  return vicii.ram_base[(vicii.bank_base + offset) & 0xFFFF];
}

void vicii_select_bank(int bank) {
  catch_up_for_selection();
  vicii.bank_base = static_cast<uint32_t>(bank & 3) * 0x4000;
  vicii_recompute_pointers(static_cast<int>(vicii_cycle_of(vicii_cpu_clk())));
}

void vicii_select_ram(uint8_t *ram) {
  catch_up_for_selection();
  vicii.ram_base = ram;
  vicii_recompute_pointers(static_cast<int>(vicii_cycle_of(vicii_cpu_clk())));
}

void vicii_recompute_pointers(int cycle) {
  const uint32_t d018 = static_cast<uint32_t>(vicii.regs[0x18]);
  // The video matrix (the sprite pointers are its last 8 bytes).
  const uint32_t s = ((d018 & 0xF0) * 64 + vicii.bank_base) & 0xFFFF;
  const uint8_t *screen =
      (s & 0x7000) == 0x1000 ? chargen() + (s & 0x800) : vicii.ram_base + s;
  // The character generator: the character ROM at $1000-$1FFF of banks 0 and 2;
  // in Ultimax mode the top 4 KB of ROMH at $3000-$3FFF of every bank.
  const uint32_t k = ((d018 & 0x0E) * 1024 + vicii.bank_base) & 0xFFFF;
  const uint8_t *chars;
  if (ultimax()) {
    chars = (k & 0x3FFF) > 0x2FFF ? links.rom_high + romh_bank() * 0x2000 + 0x1000 + (k & 0x0FFF)
                                  : vicii.ram_base + k;
  } else {
    chars = (k & 0x7000) == 0x1000 ? chargen() + (k & 0x800) : vicii.ram_base + k;
  }
  // The bitmap.
  const uint8_t *bitmap = vicii.ram_base + ((vicii.bank_base + (d018 & 0x08) * 1024) & 0xFFFF);
  const uint8_t *bank = vicii.ram_base + vicii.bank_base;
  // The idle byte of a new bank.
  if (vicii.idle_source != 0 && vicii.bank_base != vicii.last_bank_base) {
    const uint32_t offset = vicii.idle_source == 2 ? 0x39FF : 0x3FFF;
    vicii_int_by_column(&vicii.idle_byte, vicii.ram_base[(vicii.bank_base + offset) & 0xFFFF],
                        cycle);
  }
  // The pointers: at once for a store no later than column 0 (or while the frame
  // is skipped), else each one that changed by the column rule (vicii_ptr_by_column).
  if (vicii.skip_frame || cycle - 15 <= 0) {
    vicii.screen_ptr = vicii.last_screen_ptr = screen;
    vicii.sprite_ptrs = vicii.last_sprite_ptrs = screen + 0x3F8;
    vicii.chargen_ptr = vicii.last_chargen_ptr = chars;
    vicii.bitmap_ptr = vicii.last_bitmap_ptr = bitmap;
    vicii.bank_ptr = vicii.last_bank_ptr = bank;
  } else {
    if (screen != vicii.last_screen_ptr) {
      vicii_ptr_by_column(&vicii.screen_ptr, screen, cycle);
      vicii_ptr_by_column(&vicii.sprite_ptrs, screen + 0x3F8, cycle);
      vicii.last_screen_ptr = screen;
      vicii.last_sprite_ptrs = screen + 0x3F8;
    }
    if (bitmap != vicii.last_bitmap_ptr) {
      vicii_ptr_by_column(&vicii.bitmap_ptr, bitmap, cycle);
      vicii.last_bitmap_ptr = bitmap;
    }
    if (chars != vicii.last_chargen_ptr) {
      vicii_ptr_by_column(&vicii.chargen_ptr, chars, cycle);
      vicii.last_chargen_ptr = chars;
    }
    if (bank != vicii.last_bank_ptr) {
      vicii_ptr_by_column(&vicii.bank_ptr, bank, cycle);
      vicii.last_bank_ptr = bank;
    }
  }
  // The bank the idle byte was last taken from.
  vicii.last_bank_base = vicii.bank_base;
}

void vicii_ram_store(uint32_t addr, uint8_t value) {
  ram_store_catch_up(addr, value);
  vicii.ram_base[addr & 0xFFFF] = value;
}

void vicii_ram_store_page39(uint32_t addr, uint8_t value) {
  vicii_ram_store(addr, value);
  if (vicii.idle_source == 2 && (addr & 0x3FFF) == 0x39FF)
    vicii_int_by_column(&vicii.idle_byte, value,
                        static_cast<int32_t>(vicii_cycle_of(vicii_cpu_clk())));
}

void vicii_ram_store_page3f(uint32_t addr, uint8_t value) {
  vicii_ram_store(addr, value);
  if (vicii.idle_source == 1 && (addr & 0x3FFF) == 0x3FFF)
    vicii_int_by_column(&vicii.idle_byte, value,
                        static_cast<int32_t>(vicii_cycle_of(vicii_cpu_clk())));
}

// The mode change (also vicii_setup's first computation, with
// video_mode -1 so that it always applies).
void vicii_mode_change(int32_t m, int32_t cycle) {
  if (m == vicii.video_mode) return;
  if (m == 2 || m >= 5) {
    vicii_int_by_pixel(&vicii.bg_changes, &vicii.bg_fill, 0, cycle);
    vicii.bg_hidden = 1;
  } else {
    if (vicii.bg_fill != vicii.regs[0x21])
      vicii_int_by_pixel(&vicii.bg_changes, &vicii.bg_fill, vicii.regs[0x21], cycle);
    vicii.bg_hidden = 0;
  }
  vicii_int_by_column(&vicii.draw_mode, m, cycle);
  if (vicii.idle_source != 0) vicii_int_by_column(&vicii.idle_byte, vicii_idle_fetch_byte(), cycle);
  vicii.video_mode = m;
}
