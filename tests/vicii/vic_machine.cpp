// The VIC-II test machine.
#include "vic_machine.h"

#include <cstring>

#include "c64/c64.h"
#include "c64/cia_c64.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "chips/ciatimer.h"
#include "platform/host.h"
#include "platform/pacer.h"
#include "vicii/vicii.h"
#include "vicii/vicii_draw.h"

namespace {

// The tables through which the processor reaches memory, one row for each 256-byte page. Row 256,
// one past page $FF, repeats page 0, so C64MEM_PAGES has to be at least 257.
byte_reader read_row[C64MEM_PAGES];
byte_writer write_row[C64MEM_PAGES];
// Where a page's bytes can be read directly; null marks a page that has to go through its read
// function.
const uint8_t *base_row[C64MEM_PAGES];
int32_t limit_row[C64MEM_PAGES];
std::function<void()> frame_hook;

uint8_t ram_read(uint32_t addr) { return main_ram[addr & 0xFFFF]; }
void ram_write(uint32_t addr, uint8_t value) { main_ram[addr & 0xFFFF] = value; }
// Keeps just the low byte of the address, so a store that runs past $FF wraps round within page 0.
void zero_page_store(uint32_t addr, uint8_t value) { main_ram[addr & 0xFF] = value; }
uint8_t cia1_read(uint32_t addr) { return cia1_register_read(addr); }
void cia1_write(uint32_t addr, uint8_t value) { cia1_register_store(addr, value); }

void reset_devices() {
  cia1_reset_state();
  vicii_reset_state();
}

// Calling an empty std::function throws, and the hook is empty until a test has set one.
void on_frame() {
  if (frame_hook) frame_hook();
}

void build_tables() {
  for (int p = 0; p < 256; p++) {
    read_row[p] = ram_read;
    // Video bank 0 ($0000-$3FFF): the VIC-II's RAM writers (pages 0 and $FF keep their own).
    if (p >= 1 && p <= 0x3F)
      write_row[p] = p == 0x39 ? vicii_ram_store_page39
                     : p == 0x3F ? vicii_ram_store_page3f
                                 : vicii_ram_store;
    else
      write_row[p] = ram_write;
    // The base is that of the page itself, not of all RAM, so it is indexed with the low byte of
    // an address.
    base_row[p] = main_ram + p * 256;
    // $CFFD is the last address from which three bytes can be taken before the I/O area starts at
    // $D000; $FFFD is the same for the end of memory.
    limit_row[p] = p < 0xD0 ? 0xCFFD : 0xFFFD;
  }
  // Overrides the rows filled above, so this has to come after the first loop. The I/O pages get
  // no base and a limit below any address. Pages that no device claims below keep the plain RAM
  // functions.
  for (int p = 0xD0; p <= 0xDF; p++) {
    base_row[p] = nullptr;
    limit_row[p] = -1;
  }
  for (int p = 0xD0; p <= 0xD3; p++) {
    read_row[p] = vicii_register_read;
    write_row[p] = vicii_register_store;
  }
  for (int p = 0xD8; p <= 0xDB; p++) {
    read_row[p] = vicii_colour_ram_read;
    write_row[p] = vicii_colour_ram_store;
  }
  read_row[0xDC] = cia1_read;
  write_row[0xDC] = cia1_write;
  // Copies page 0 after all rows are final; just the limit differs, 0 instead of $CFFD.
  read_row[256] = read_row[0];
  write_row[256] = write_row[0];
  base_row[256] = base_row[0];
  limit_row[256] = 0;
  c64mem_cur_read = read_row;
  c64mem_cur_write = write_row;
  c64mem_cur_base = base_row;
  c64mem_cur_limit = limit_row;
}

// The setups in here run once in the process, however many programs the tests start. What has to
// be fresh for each program is done in vic_machine_start.
void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  maincpu_setup();
  build_tables();
  ciatimer_build_table();
  cia1_enable_extra_keys(0);
  cia1_setup();
  c64_wire_vicii(pacer_end_frame);
  vicii_setup_timing();
  // 985248 cycles a second at this frame rate make 19656 cycles a frame, which is 312 lines of 63
  // cycles, the PAL timing.
  pacer_setup(50.124542124542124, 985248, on_frame);
  // Virtual time: every frame waits for its own tick and none is skipped.
  host_use(&host_headless_driver);
}

}  // namespace

void vic_machine_enable_drawing() {
  // The frame buffer outlives a test and is made just the first time; the colour and mode tables
  // below are built again on each call.
  if (!vicii_raster.frame_buffer) vicii_raster_setup(1, 1);
  vicii_build_colour_tables();
  vicii_fill_mode_table();
  vicii_apply_view(640, 480);
  vicii_cache_invalidate_all();
  vga_frame_buffer_fill(vicii_raster.frame_buffer, 0);
  vicii_raster.line_ptr = vicii_raster.frame_buffer->line[vicii.raster_line] + VICII_LINE_X0;
}

// To be called after vic_machine_start, which clears the hook.
void vic_machine_on_frame(std::function<void()> hook) { frame_hook = std::move(hook); }

void vic_machine_start(const unsigned char *program, unsigned size) {
  set_up_once();
  build_tables();
  maincpu_zero_page_store = zero_page_store;
  maincpu_board = maincpu_board_calls{};
  // The board's calls are emptied first, so just this one is set for the reset and nothing stays
  // from an earlier program.
  maincpu_board.reset_devices = reset_devices;
  maincpu_monitor = maincpu_monitor_calls{};
  frame_hook = nullptr;
  std::memset(main_ram, 0, sizeof main_ram);
  // At most 16 KB are copied, to $1000 to $4FFF; whatever is longer is cut off.
  if (size > 0x4000) size = 0x4000;
  std::memcpy(main_ram + 0x1000, program, size);
  // The VIC-II's registers and sprites as at power-up; the reset keeps them.
  std::memset(vicii.regs, 0, sizeof vicii.regs);
  for (vicii_sprite &s : vicii.sprites) {
    s = vicii_sprite{};
    s.x = 8;
  }
  vicii.irq_latch = 0;
  vicii.ss_collisions = vicii.sb_collisions = 0;
  vicii.idle_source = 0;
  vicii.sprites_enabled = vicii.sprite_dma = vicii.sprite_dma_next = 0;
  vicii.den_seen = vicii.bad_line_check = vicii.bad_line = vicii.late_bad_line = 0;
  vicii.idle_state = 1;
  vicii.skip_frame = 0;
  vicii.next_line_changes.count = vicii.column_changes.count = 0;
  vicii.bg_changes.count = vicii.border_changes.count = 0;
  vicii.changes_pending = 0;
  vicii.video_mode = -1;
  // The state derived from the registers, as the cleared registers give it.
  vicii.border_colour = vicii.bg_colour = vicii.bg_fill = 0;
  vicii.ext_bg[1] = vicii.ext_bg[2] = vicii.ext_bg[3] = 0;
  vicii.sprite_mc1 = vicii.sprite_mc2 = 0;
  vicii.xscroll = vicii.yscroll = 0;
  vicii.draw_mode = 0;
  // From 32 to 352 are 320 pixels, the 40 columns of 8 pixels between the side borders.
  vicii.border_left_x = 32;
  vicii.border_right_x = 352;
  vicii_raster.video_cache = 0;
  std::memset(vicii.colour_ram, 0, sizeof vicii.colour_ram);
  std::memset(vicii.matrix_buf, 0, sizeof vicii.matrix_buf);
  std::memset(vicii.colour_buf, 0, sizeof vicii.colour_buf);
  std::memset(vicii.sprite_data_buf, 0, sizeof vicii.sprite_data_buf);
  vicii.rc = vicii.vc = vicii.vcbase = 0;
  vicii.vborder = 1;
  vicii.whole_line_border = vicii.left_border_open = vicii.right_border_opened = 0;
  vicii.light_pen = vicii_light_pen_state{};
  vicii_reset_display_window();
  vicii_recompute_pointers(0);
  maincpu_rmw_flag = 0;
  // Comes last, when RAM, tables and chip state are ready, and starts at the address the program
  // was copied to.
  maincpu_start(0x1000);
}

bool vic_machine_run_until_done(uint32_t max_cycles) {
  // The limit counts from the present clock, so a second call goes on from where the first one
  // stopped with a new allowance.
  const uint32_t end = maincpu_clock + max_cycles;
  while (maincpu_clock < end) {
    maincpu_step();
    // The program reports its end by storing $AA in this cell. RAM is cleared at each start, so a
    // mark from an earlier program does not count. It is checked after each step, and false means
    // the cycles ran out first.
    if (main_ram[VIC_DONE] == 0xAA) return true;
  }
  return false;
}
