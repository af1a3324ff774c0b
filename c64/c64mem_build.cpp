// Builds the 32 read configurations and their write tables for the four video
// banks, and resets the port. Runs at every RESET; afterwards port, cartridge
// and bank changes only select rows.
#include <initializer_list>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/cia_c64.h"

namespace {

// Precomputes, for each banking configuration, which handler serves a page, where its bytes lie
// and how far the CPU may fetch from them directly. build_config puts RAM on all pages first and
// then overlays ROM, I/O and cartridge areas, so a later step wins over an earlier one; the limits
// come after that because they depend on the final bases. Function pointers are copied out of
// c64mem_video here, so a change there takes effect at the next build. The port reset then selects
// a row, which needs the tables filled.
constexpr int32_t NO = -1;

// Direct-fetch limits of the areas $00-$7F, $80-$9F, $A0-$BF, $C0-$CF, $D0-$DF
// and $E0-$FF: the last address of the directly readable stretch holding the
// page, minus 2. In 10 and 14 the stretch below $C000 is narrower than the RAM
// there would allow, which only sends those fetches through the handlers.
constexpr int32_t area_limits[C64MEM_CONFIGS][6] = {
    // no cartridge
    {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
    {0xCFFD, 0xCFFD, 0xCFFD, 0xCFFD, 0xDFFD, 0xFFFD},
    {0xCFFD, 0xCFFD, 0xCFFD, 0xCFFD, 0xDFFD, 0xFFFD},
    {0x9FFD, 0x9FFD, 0xBFFD, 0xCFFD, 0xDFFD, 0xFFFD},
    {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
    {0xCFFD, 0xCFFD, 0xCFFD, 0xCFFD, NO, 0xFFFD},
    {0xCFFD, 0xCFFD, 0xCFFD, 0xCFFD, NO, 0xFFFD},
    {0x9FFD, 0x9FFD, 0xBFFD, 0xCFFD, NO, 0xFFFD},
    // 8 KB cartridge
    {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
    {0xCFFD, 0xCFFD, 0xCFFD, 0xCFFD, 0xDFFD, 0xFFFD},
    {0x9FFD, 0x9FFD, NO, 0xCFFD, 0xDFFD, 0xFFFD},
    {0x7FFD, NO, NO, 0xCFFD, 0xDFFD, 0xFFFD},
    {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
    {0xCFFD, 0xCFFD, 0xCFFD, 0xCFFD, NO, 0xFFFD},
    {0x9FFD, 0x9FFD, NO, 0xCFFD, NO, 0xFFFD},
    {0x7FFD, NO, NO, 0xCFFD, NO, 0xFFFD},
    // Ultimax
    {0x7FFD, NO, 0xCFFD, 0xCFFD, NO, NO},
    {0x7FFD, NO, 0xCFFD, 0xCFFD, NO, NO},
    {0x7FFD, NO, 0xCFFD, 0xCFFD, NO, NO},
    {0x7FFD, NO, 0xCFFD, 0xCFFD, NO, NO},
    {0x7FFD, NO, 0xCFFD, 0xCFFD, NO, NO},
    {0x7FFD, NO, 0xCFFD, 0xCFFD, NO, NO},
    {0x7FFD, NO, 0xCFFD, 0xCFFD, NO, NO},
    {0x7FFD, NO, 0xCFFD, 0xCFFD, NO, NO},
    // 16 KB cartridge
    {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
    {0xCFFD, 0xCFFD, 0xCFFD, 0xCFFD, 0xDFFD, 0xFFFD},
    {0x9FFD, 0x9FFD, NO, 0xCFFD, 0xDFFD, 0xFFFD},
    {0x7FFD, NO, NO, 0xCFFD, 0xDFFD, 0xFFFD},
    {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
    {0xCFFD, 0xCFFD, 0xCFFD, 0xCFFD, NO, 0xFFFD},
    {0x9FFD, 0x9FFD, NO, 0xCFFD, NO, 0xFFFD},
    {0x7FFD, NO, NO, 0xCFFD, NO, 0xFFFD},
};

// The result is the column of area_limits: page $CF gives 3, page $D0 gives 4.
int area_of_page(int page) {
  if (page < 0x80) return 0;
  if (page < 0xA0) return 1;
  if (page < 0xC0) return 2;
  if (page < 0xD0) return 3;
  if (page < 0xE0) return 4;
  return 5;
}

bool in_list(int cfg, std::initializer_list<int> list) {
  for (int c : list)
    if (c == cfg) return true;
  return false;
}

// I/O shows when CHAREN is set together with LORAM or HIRAM: 5 (LORAM and CHAREN) has it, while 4
// (CHAREN alone) leaves RAM. Ultimax has it whatever those three bits say.
bool is_io_config(int cfg) {
  return in_list(cfg, {5, 6, 7, 13, 14, 15, 29, 30, 31}) || (cfg >= 16 && cfg <= 23);
}
bool is_ultimax(int cfg) { return cfg >= 16 && cfg <= 23; }

void set_read(int cfg, int page, byte_reader reader, const uint8_t *base) {
  c64mem_read_handlers[cfg][page] = reader;
  c64mem_read_bases[cfg][page] = base;
}

// The writer of a RAM page: the video chip's writers inside the video bank.
byte_writer ram_writer(int bank, int page) {
  if (page == 0) return c64mem_store_page0;
  if (page == 0xFF) return c64mem_store_ram_top;
  // The top two bits of the page give the 16 KB bank: page $79 is bank 1, offset $39.
  if ((page >> 6) != bank) return c64mem_store_ram;
  if ((page & 0x3F) == 0x39) return c64mem_video.ram_store_page39;
  if ((page & 0x3F) == 0x3F) return c64mem_video.ram_store_page3f;
  return c64mem_video.ram_store;
}

struct io_page {
  byte_reader read;
  byte_writer store;
};

io_page io_handlers(int page) {
  if (page < 0xD4) return {c64mem_video.register_read, c64mem_video.register_store};
  if (page < 0xD8) return {c64mem_sid_read, c64mem_sid_store};
  if (page < 0xDC) return {c64mem_video.colour_ram_read, c64mem_video.colour_ram_store};
  if (page == 0xDC) return {cia1_register_read, cia1_register_store};
  if (page == 0xDD) return {cia2_register_read, cia2_register_store};
  if (page == 0xDE) return {c64io1_read, c64io1_store};
  return {c64io2_read, c64io2_store};
}

void build_config(int cfg) {
  for (int page = 0; page < 256; page++) {
    set_read(cfg, page, page == 0 ? c64mem_read_zero_page : c64mem_read_ram,
             main_ram + page * 256);
    // Stores go to RAM even where ROM is overlaid further down, since the BASIC, character and
    // Kernal steps replace only the reader.
    for (int bank = 0; bank < C64MEM_VIDEO_BANKS; bank++)
      c64mem_write_handlers[bank][cfg][page] = ram_writer(bank, page);
  }
  if (in_list(cfg, {3, 7, 11, 15}))
    for (int page = 0xA0; page < 0xC0; page++)
      set_read(cfg, page, c64mem_read_basic, c64_basic_image + (page - 0xA0) * 256);
  if (in_list(cfg, {1, 2, 3, 9, 10, 11, 25, 26, 27}))
    for (int page = 0xD0; page < 0xE0; page++)
      set_read(cfg, page, c64mem_read_chargen, c64_chargen_image + (page - 0xD0) * 256);
  if (is_io_config(cfg)) {
    for (int page = 0xD0; page < 0xE0; page++) {
      io_page io = io_handlers(page);
      // No base, because a register read must run its handler instead of fetching from an array.
      set_read(cfg, page, io.read, nullptr);
      for (int bank = 0; bank < C64MEM_VIDEO_BANKS; bank++)
        c64mem_write_handlers[bank][cfg][page] = io.store;
    }
  }
  if (in_list(cfg, {2, 3, 6, 7, 10, 11, 14, 15, 26, 27, 30, 31}))
    for (int page = 0xE0; page < 0x100; page++)
      set_read(cfg, page, c64mem_read_kernal, c64_kernal_image + (page - 0xE0) * 256);
  if (in_list(cfg, {11, 15, 27, 31}) || is_ultimax(cfg)) {
    for (int page = 0x80; page < 0xA0; page++) {
      // The reader looks up the bank and the cartridge RAM switch at each access, so no fixed base
      // can be stored.
      set_read(cfg, page, c64mem_read_roml, nullptr);
      // In 11, 15, 27 and 31 the stores still go to the RAM underneath.
      if (is_ultimax(cfg))
        for (int bank = 0; bank < C64MEM_VIDEO_BANKS; bank++)
          c64mem_write_handlers[bank][cfg][page] = c64mem_store_roml;
    }
  }
  // ROMH sits at $E000 in Ultimax and at $A000 with a 16 KB cartridge while HIRAM is set; -1 means
  // it is not mapped.
  int romh_start = is_ultimax(cfg) ? 0xE0 : in_list(cfg, {26, 27, 30, 31}) ? 0xA0 : -1;
  if (romh_start >= 0)
    for (int page = romh_start; page < romh_start + 32; page++)
      set_read(cfg, page, c64mem_read_romh, nullptr);

  // Entry 256 serves an address that runs past $FFFF: $10000 >> 8 is 256, which must act as page
  // 0.
  c64mem_read_handlers[cfg][256] = c64mem_read_handlers[cfg][0];
  c64mem_read_bases[cfg][256] = c64mem_read_bases[cfg][0];
  for (int bank = 0; bank < C64MEM_VIDEO_BANKS; bank++)
    c64mem_write_handlers[bank][cfg][256] = c64mem_write_handlers[bank][cfg][0];

  // A page without a base is never fetched directly; the wrap entry never is.
  for (int page = 0; page < 256; page++)
    c64mem_read_limits[cfg][page] =
        c64mem_read_bases[cfg][page] ? area_limits[cfg][area_of_page(page)] : -1;
  c64mem_read_limits[cfg][256] = 0;
}

}  // namespace

void c64mem_build_tables() {
  for (int page = 0; page < C64MEM_PAGES; page++) {
    c64mem_watch_read[page] = c64mem_read_watched;
    c64mem_watch_write[page] = c64mem_store_watched;
  }
  for (int cfg = 0; cfg < C64MEM_CONFIGS; cfg++) build_config(cfg);

  // All lines start as inputs, which count as 1, so with no cartridge line asserted the
  // configuration is 7: BASIC, Kernal and I/O visible.
  c64mem_port.direction = 0;
  c64mem_exrom = c64mem_game = 0;
  c64mem_ultimax = 0;
  c64mem_port.data = c64mem_port.latch = 0xFF;
  c64mem_config_index = 7;
  // The recompute below arrives at the same byte: $FF loses bit 5 to give $DF, and bit 4 as well
  // when a tape button is down, giving $CF.
  main_ram[1] = c64mem_tape_sense ? 0xCF : 0xDF;
  c64mem_recompute_port();

  // Comes last, as the line reset above would wipe out a mode applied earlier.
  if (c64io_devices.cart_apply_start_mode) c64io_devices.cart_apply_start_mode();
}
