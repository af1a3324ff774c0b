// The drive CPU's page tables: 1 KB pages built per drive type from RAM, the
// ROM copy, open bus and the chip slots, the watching tables of the monitor,
// and the accessors through the active tables.
#include <algorithm>

#include "drive/drivecpu.h"

namespace {

// Accesses may arrive above $FFFF. The accessors and watching handlers wrap them with this mask,
// so $10005 becomes $0005 and the page index stays within 0 to 63.
constexpr uint32_t ADDRESS_MASK = 0xFFFF;
// Works as an offset mask only while DRIVE_ROM_SIZE is a power of two.
constexpr uint32_t ROM_MASK = DRIVE_ROM_SIZE - 1;

// Pages of the maps.
constexpr int RAM_PAGES_2K = 2;         // $0000-$07FF
constexpr int RAM_PAGES_8K = 8;         // $0000-$1FFF (1581)
constexpr int ROM_FIRST_PAGE_16K = 48;  // $C000
constexpr int ROM_FIRST_PAGE_32K = 32;  // $8000
constexpr int LAST_PAGE = 63;
// A page number is the address shifted right by DRIVECPU_PAGE_SHIFT: $1800 >> 10 = 6.
constexpr int VIA1_PAGE = 6;            // $1800
constexpr int VIA2_PAGE = 7;            // $1C00
constexpr int CIA_PAGE = 16;            // $4000
constexpr int FLOPPY_PAGE_1571 = 8;     // $2000
constexpr int FLOPPY_PAGE_1581 = 24;    // $6000

// A page handler receives only an address, so the drive number is fixed as a template argument.
// The mask covers the full 8 KB; a 2 KB drive is limited by its map, which sends only pages 0 and
// 1 here. On the wrap page $10000 & $1FFF gives 0, so the access lands at the start of RAM.
template <int N>
uint8_t ram_read(uint32_t addr) {
  return drivecpu_states[N].ram[addr & DRIVECPU_RAM_MASK];
}
template <int N>
void ram_store(uint32_t addr, uint8_t value) {
  drivecpu_states[N].ram[addr & DRIVECPU_RAM_MASK] = value;
}
template <int N>
uint8_t rom_read(uint32_t addr) {
  return drive_contexts[N].rom[addr & ROM_MASK];
}
// Nothing answers, so the read returns the high byte of the address: $4321 reads as $43.
uint8_t open_bus_read(uint32_t addr) { return static_cast<uint8_t>(addr >> 8); }
void ignore_store(uint32_t, uint8_t) {}

// The watching handlers report the access, then go through the plain table.
template <int N>
uint8_t watch_read(uint32_t addr) {
  addr &= ADDRESS_MASK;
  if (drivecpu_monitor.queue_load_hit) drivecpu_monitor.queue_load_hit(addr, drivecpu_monitor_space(N));
  return drivecpu_states[N].plain_read_tab[addr >> DRIVECPU_PAGE_SHIFT](addr);
}
// The hit is queued before the store is carried out, and only the address is reported, not the
// value.
template <int N>
void watch_store(uint32_t addr, uint8_t value) {
  addr &= ADDRESS_MASK;
  if (drivecpu_monitor.queue_store_hit) drivecpu_monitor.queue_store_hit(addr, drivecpu_monitor_space(N));
  drivecpu_states[N].plain_store_tab[addr >> DRIVECPU_PAGE_SHIFT](addr, value);
}

// The drive CPU's own handlers of one instance.
struct handler_set {
  byte_reader ram_read, rom_read, open_bus_read, watch_read;
  byte_writer ram_store, ignore_store, watch_store;
};
const handler_set handlers[DRIVE_COUNT] = {
    {.ram_read = drivecpu0_ram_read,
     .rom_read = drivecpu0_rom_read,
     .open_bus_read = drivecpu0_open_bus_read,
     .watch_read = drivecpu0_watch_read,
     .ram_store = drivecpu0_ram_store,
     .ignore_store = drivecpu0_ignore_store,
     .watch_store = drivecpu0_watch_store},
    {.ram_read = drivecpu1_ram_read,
     .rom_read = drivecpu1_rom_read,
     .open_bus_read = drivecpu1_open_bus_read,
     .watch_read = drivecpu1_watch_read,
     .ram_store = drivecpu1_ram_store,
     .ignore_store = drivecpu1_ignore_store,
     .watch_store = drivecpu1_watch_store},
};

// A missing handler leaves the page's earlier entry in place, here open bus or ignored stores. The
// pointers are copied, so a slot filled or changed later has no effect until the map is built
// again.
void install_chip(drivecpu_state &s, int drive, drivecpu_chip chip, int page) {
  const drivecpu_chip_slot &slot = drivecpu_boards[drive].chips[static_cast<int>(chip)];
  if (slot.read) s.plain_read_tab[page] = slot.read;
  if (slot.store) s.plain_store_tab[page] = slot.store;
}

void copy_tables(drivecpu_state &s, const byte_reader *read, const byte_writer *store) {
  std::copy(read, read + DRIVECPU_PAGES, s.read_tab);
  std::copy(store, store + DRIVECPU_PAGES, s.store_tab);
}

// Builds the plain map in layers, later ones overwriting earlier ones: open bus everywhere, then
// ROM, RAM and chips. A type that matches no branch gets 2 KB of RAM, no ROM and no chips.
void map_memory(int drive, int type) {
  drivecpu_state &s = drivecpu_states[drive];
  const handler_set &h = handlers[drive];
  std::fill(s.watch_read_tab, s.watch_read_tab + DRIVECPU_PAGES, h.watch_read);
  std::fill(s.watch_store_tab, s.watch_store_tab + DRIVECPU_PAGES, h.watch_store);
  std::fill(s.plain_read_tab, s.plain_read_tab + DRIVECPU_PAGES, h.open_bus_read);
  std::fill(s.plain_store_tab, s.plain_store_tab + DRIVECPU_PAGES, h.ignore_store);

  int rom_first = -1;
  if (type == DRIVE_TYPE_1541 || type == DRIVE_TYPE_1541II || type == DRIVE_TYPE_2031)
    rom_first = ROM_FIRST_PAGE_16K;
  else if (type == DRIVE_TYPE_1571 || type == DRIVE_TYPE_1581)
    rom_first = ROM_FIRST_PAGE_32K;
  // Only the read table changes, so stores to ROM pages still reach the ignoring handler.
  if (rom_first >= 0) std::fill(s.plain_read_tab + rom_first, s.plain_read_tab + LAST_PAGE + 1, h.rom_read);

  const int ram_pages = type == DRIVE_TYPE_1581 ? RAM_PAGES_8K : RAM_PAGES_2K;
  for (int page = 0; page < ram_pages; page++) {
    s.plain_read_tab[page] = h.ram_read;
    s.plain_store_tab[page] = h.ram_store;
  }
  // Table users that index with an unmasked address just past $FFFF, such as $10000 >> 10 = 64,
  // find RAM here, matching the wrap to page 0.
  s.plain_read_tab[DRIVECPU_WRAP_PAGE] = h.ram_read;
  s.plain_store_tab[DRIVECPU_WRAP_PAGE] = h.ram_store;

  if (type == DRIVE_TYPE_1541 || type == DRIVE_TYPE_1541II || type == DRIVE_TYPE_1571 ||
      type == DRIVE_TYPE_2031) {
    install_chip(s, drive, drivecpu_chip::via1, VIA1_PAGE);
    install_chip(s, drive, drivecpu_chip::via2, VIA2_PAGE);
  }
  if (type == DRIVE_TYPE_1571) {
    install_chip(s, drive, drivecpu_chip::cia1571, CIA_PAGE);
    install_chip(s, drive, drivecpu_chip::floppy_ctrl, FLOPPY_PAGE_1571);
  }
  if (type == DRIVE_TYPE_1581) {
    install_chip(s, drive, drivecpu_chip::cia1581, CIA_PAGE);
    install_chip(s, drive, drivecpu_chip::floppy_ctrl, FLOPPY_PAGE_1581);
  }
  // Activating the plain map also ends watching, so a caller that wants it kept must call
  // set_watch_mode again afterwards.
  copy_tables(s, s.plain_read_tab, s.plain_store_tab);
}

// Swapping whole tables spares ordinary accesses a test for watching. Both sources are filled by
// map_memory, which therefore has to run first.
void set_watch_mode(int drive, int on) {
  drivecpu_state &s = drivecpu_states[drive];
  if (on)
    copy_tables(s, s.watch_read_tab, s.watch_store_tab);
  else
    copy_tables(s, s.plain_read_tab, s.plain_store_tab);
}

// Goes through the active table, so while watching is on these accesses are reported too, and a
// chip page runs the chip's own read handler.
template <int N>
uint8_t mem_read(uint32_t addr) {
  addr &= ADDRESS_MASK;
  return drivecpu_states[N].read_tab[addr >> DRIVECPU_PAGE_SHIFT](addr);
}
template <int N>
void mem_store(uint32_t addr, uint8_t value) {
  addr &= ADDRESS_MASK;
  drivecpu_states[N].store_tab[addr >> DRIVECPU_PAGE_SHIFT](addr, value);
}

}  // namespace

void drivecpu0_map_memory(int type) { map_memory(0, type); }
void drivecpu1_map_memory(int type) { map_memory(1, type); }
void drivecpu0_set_watch_mode(int on) { set_watch_mode(0, on); }
void drivecpu1_set_watch_mode(int on) { set_watch_mode(1, on); }
uint8_t drivecpu0_mem_read(uint32_t addr) { return mem_read<0>(addr); }
uint8_t drivecpu1_mem_read(uint32_t addr) { return mem_read<1>(addr); }
void drivecpu0_mem_store(uint32_t addr, uint8_t value) { mem_store<0>(addr, value); }
void drivecpu1_mem_store(uint32_t addr, uint8_t value) { mem_store<1>(addr, value); }

uint8_t drivecpu0_ram_read(uint32_t addr) { return ram_read<0>(addr); }
uint8_t drivecpu1_ram_read(uint32_t addr) { return ram_read<1>(addr); }
void drivecpu0_ram_store(uint32_t addr, uint8_t value) { ram_store<0>(addr, value); }
void drivecpu1_ram_store(uint32_t addr, uint8_t value) { ram_store<1>(addr, value); }
uint8_t drivecpu0_rom_read(uint32_t addr) { return rom_read<0>(addr); }
uint8_t drivecpu1_rom_read(uint32_t addr) { return rom_read<1>(addr); }
uint8_t drivecpu0_open_bus_read(uint32_t addr) { return open_bus_read(addr); }
uint8_t drivecpu1_open_bus_read(uint32_t addr) { return open_bus_read(addr); }
void drivecpu0_ignore_store(uint32_t addr, uint8_t value) { ignore_store(addr, value); }
void drivecpu1_ignore_store(uint32_t addr, uint8_t value) { ignore_store(addr, value); }
uint8_t drivecpu0_watch_read(uint32_t addr) { return watch_read<0>(addr); }
uint8_t drivecpu1_watch_read(uint32_t addr) { return watch_read<1>(addr); }
void drivecpu0_watch_store(uint32_t addr, uint8_t value) { watch_store<0>(addr, value); }
void drivecpu1_watch_store(uint32_t addr, uint8_t value) { watch_store<1>(addr, value); }
