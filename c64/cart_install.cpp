// Copying a load buffer into the cartridge's ROM images by the type's layout,
// and the start mode applied at attach and at every reset.
#include <cstring>

#include "c64/c64mem.h"
#include "c64/cart.h"
#include "c64/cart_internal.h"
#include "c64/cart_rom.h"

// Turns an attached image into the ROML and ROMH banks the memory map reads, and sets the starting
// mode. Installing picks the type's row, clears both ROM arrays and hands the buffer to the row's
// layout function, which copies it in 8 KB pieces. The register handlers and the reset path then
// work from the row in cart_current.
int cart_type = CART_NONE;
const cart_type_row *cart_current = nullptr;

namespace {

void to_low(int bank, const uint8_t *src) {
  std::memcpy(cart_rom_low + bank * CART_BANK_SIZE, src, CART_BANK_SIZE);
}

void to_high(int bank, const uint8_t *src) {
  std::memcpy(cart_rom_high + bank * CART_BANK_SIZE, src, CART_BANK_SIZE);
}

}  // namespace

// An unknown type gives nullptr and CART_NONE together, so the pair never disagrees.
void cart_set_type(int type) {
  cart_current = cart_type_row_of(type);
  cart_type = cart_current != nullptr ? type : CART_NONE;
}

void cart_layout_8k(const uint8_t *b) { to_low(0, b); }

void cart_layout_16k(const uint8_t *b) {
  to_low(0, b);
  to_high(0, b + CART_BANK_SIZE);
}

void cart_layout_ultimax(const uint8_t *b) {
  to_low(0, b);
  to_high(0, b);
}

void cart_layout_super_snapshot(const uint8_t *b) {
  to_low(0, b);
  to_high(0, b + CART_BANK_SIZE);
  to_low(1, b + 2 * CART_BANK_SIZE);
  to_high(1, b + 3 * CART_BANK_SIZE);
}

void cart_layout_action_replay(const uint8_t *b) {
  for (int bank = 0; bank < 4; bank++) {
    to_low(bank, b + bank * CART_BANK_SIZE);
    to_high(bank, b + bank * CART_BANK_SIZE);
  }
}

void cart_layout_16k_banks(const uint8_t *b) {
  for (int bank = 0; bank < 4; bank++) {
    to_low(bank, b + bank * 2 * CART_BANK_SIZE);
    to_high(bank, b + (bank * 2 + 1) * CART_BANK_SIZE);
  }
}

// The buffer holds the 16 low banks first, then the 16 high ones: high bank 2 comes from offset 18
// * 0x2000 = 0x24000.
void cart_layout_8k_banks(const uint8_t *b) {
  for (int bank = 0; bank < CART_BANKS; bank++) {
    to_low(bank, b + bank * CART_BANK_SIZE);
    to_high(bank, b + (bank + CART_BANKS) * CART_BANK_SIZE);
  }
}

void c64mem_install_cart_image(int type, const uint8_t *buffer) {
  c64mem_roml_bank = c64mem_romh_bank = 0;
  cart_set_type(type);
  if (cart_current == nullptr) return;
  // Banks the layout does not fill read 0, not what an earlier image left.
  std::memset(cart_rom_low, 0, sizeof cart_rom_low);
  std::memset(cart_rom_high, 0, sizeof cart_rom_high);
  cart_current->install(buffer);
  // Rows with start_at_reset get their lines from cart_apply_start_mode instead.
  if (!cart_current->start_at_reset) c64mem_apply_cart_lines(cart_current->start_mode);
}

void cart_apply_start_mode() {
  if (cart_current == nullptr) return;
  c64mem_apply_cart_lines(cart_current->start_mode);
  // For Ocean and Fun Play the 0 selects bank 0 with EXROM and GAME both 1, replacing the lines
  // just applied.
  if (cart_current->start_at_reset) cart_io1_store(0xDE00, 0);
}
