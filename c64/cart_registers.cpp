// The cartridge registers in I/O-1 ($DE00-$DEFF) and I/O-2 ($DF00-$DFFF), by
// the installed type. A handler answering -1 lets the read float.
#include "c64/c64mem.h"
#include "c64/cart.h"
#include "c64/cart_internal.h"
#include "c64/cart_rom.h"

cart_super_snapshot_state cart_super_snapshot = {0x09, 0xFF};

namespace {

uint32_t low(uint32_t addr) { return addr & 0xFF; }

// A byte of page $1E or $1F of the current ROML bank; banks above 3 float.
int roml_page(uint32_t page, uint32_t addr) {
  if (c64mem_roml_bank > 3) return -1;
  return cart_rom_low[c64mem_roml_bank * CART_BANK_SIZE + (page << 8) + low(addr)];
}

void set_lines(int bank, int exrom, int game) {
  c64mem_roml_bank = c64mem_romh_bank = bank;
  c64mem_exrom = exrom;
  c64mem_game = game;
  c64mem_recompute_port();
}

void ocean_control(uint8_t v, int bank) {
  if (v & 0x80)
    set_lines(bank, 1, (v >> 4) & 1);
  else
    set_lines(bank, 1, 1);
  c64mem_ultimax = 0;
}

}  // namespace

int cart_io1_read(uint32_t addr) {
  if (cart_current == nullptr || cart_current->io1_read == nullptr) return -1;
  return cart_current->io1_read(addr);
}

void cart_io1_store(uint32_t addr, uint8_t value) {
  if (cart_current != nullptr && cart_current->io1_store != nullptr)
    cart_current->io1_store(addr, value);
}

int cart_io2_read(uint32_t addr) {
  if (cart_current == nullptr || cart_current->io2_read == nullptr) return -1;
  return cart_current->io2_read(addr);
}

void cart_io2_store(uint32_t addr, uint8_t value) {
  if (cart_current != nullptr && cart_current->io2_store != nullptr)
    cart_current->io2_store(addr, value);
}

// Action Replay: I/O-1 takes the mode; I/O-2 shows the RAM or ROML page $1F.
void cart_ar_io1_store(uint32_t, uint8_t value) { c64mem_apply_cart_lines(value); }

int cart_ar_io2_read(uint32_t addr) {
  if (c64mem_cart_ram_on) return cart_ram[0x1F00 + low(addr)];
  return roml_page(0x1F, addr);
}

void cart_ar_io2_store(uint32_t addr, uint8_t value) {
  if (c64mem_cart_ram_on) cart_ram[0x1F00 + low(addr)] = value;
}

// KCS Power Cartridge: an I/O-1 read selects 8 KB mode, a store 16 KB mode.
int cart_kcs_io1_read(uint32_t addr) {
  c64mem_apply_cart_lines(0);
  return cart_rom_low[0x1E00 + low(addr)];
}

void cart_kcs_io1_store(uint32_t, uint8_t) { c64mem_apply_cart_lines(1); }

int cart_kcs_io2_read(uint32_t addr) { return cart_ram[0x1F00 + low(addr)]; }

void cart_kcs_io2_store(uint32_t addr, uint8_t value) { cart_ram[0x1F00 + low(addr)] = value; }

// Final Cartridge III: ROML pages $1E and $1F; the control register at $DFFF.
int cart_fc3_io1_read(uint32_t addr) { return roml_page(0x1E, addr); }

int cart_fc3_io2_read(uint32_t addr) { return roml_page(0x1F, addr); }

void cart_fc3_io2_store(uint32_t addr, uint8_t value) {
  if ((addr & 0xFFFF) != 0xDFFF) return;
  set_lines(value & 3, (value & 0x10) ? 0 : 1, (value & 0x20) ? 0 : 1);
  c64mem_ultimax = (!c64mem_exrom && c64mem_game) ? 1 : 0;
  if ((value & 0x30) == 0x10) cart_raise_freeze_nmi();
  if (value & 0x40) cart_release_freeze_nmi();
}

// Simons' BASIC: an I/O-1 read selects 8 KB mode, a store 16 KB mode.
int cart_simons_io1_read(uint32_t) {
  c64mem_apply_cart_lines(0);
  return -1;
}

void cart_simons_io1_store(uint32_t, uint8_t) { c64mem_apply_cart_lines(1); }

// Ocean and Fun Play: the bank (folded for Fun Play) and the lines.
void cart_ocean_io1_store(uint32_t, uint8_t value) { ocean_control(value, value & 15); }

void cart_funplay_io1_store(uint32_t, uint8_t value) {
  ocean_control(value, ((value >> 2) | (value & 1)) & 15);
}

// Super Games: the bank and the mode at any I/O-2 address.
void cart_sg_io2_store(uint32_t, uint8_t value) {
  int exrom = 1, game = 1;
  if (value & 4) game = 0;
  if (value == 0x0C) exrom = game = 0;
  set_lines(value & 3, exrom, game);
}

// Super Snapshot 4: RAM page $1E in I/O-1; control at $DF00, register at $DF01.
int cart_ss4_io1_read(uint32_t addr) { return cart_ram[0x1E00 + low(addr)]; }

void cart_ss4_io1_store(uint32_t addr, uint8_t value) { cart_ram[0x1E00 + low(addr)] = value; }

int cart_ss4_io2_read(uint32_t addr) {
  if ((addr & 0xFFFF) == 0xDF01) return cart_super_snapshot.reg;
  return roml_page(0x1F, addr);
}

void cart_ss4_io2_store(uint32_t addr, uint8_t value) {
  cart_super_snapshot_state &s = cart_super_snapshot;
  addr &= 0xFFFF;
  if (addr == 0xDF00) {
    s.control = value == 2 ? 1 : 9;
    if (s.reg == 0)
      s.control |= 0x20;
    else
      s.control &= static_cast<uint8_t>(~0x20);
    switch (value & 0x7F) {
      case 0: s.control = 0x23; break;
      case 1: case 3: s.control = 0; break;
      case 6:
        s.control = 9;
        cart_release_freeze_nmi();
        break;
      case 9: s.control = 6; break;
      default: break;
    }
    c64mem_apply_cart_lines(s.control);
  } else if (addr == 0xDF01) {
    if (value == static_cast<uint8_t>(s.reg - 1)) {
      s.reg = value;
      s.control |= 0x23;
    } else if (value == static_cast<uint8_t>(s.reg + 1)) {
      s.reg = value;
      s.control &= 0xDD;
    }
    c64mem_apply_cart_lines(s.control);
  }
}
