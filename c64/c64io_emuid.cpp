// The emulator identification block at $DFA0-$DFFF: an upper-case ASCII text
// naming the product, its version and its authors, zero bytes up to $DFFC,
// then $15, the product's initial and a byte that each read of $DFFF inverts.
#include "c64/c64io.h"

namespace {

constexpr char id_text[] =
    "TREL V0.15 - A CYCLE-BASED COMMODORE 64 EMULATOR - WRITTEN BY THE TREL DEVELOPERS";
static_assert(sizeof id_text - 1 == 81, "the identification text has 81 characters");

// Never reset: the alternation runs on from program start.
uint8_t toggle_byte = 0x55;

}  // namespace

uint8_t c64io_emuid_read(uint32_t addr) {
  const uint32_t offset = (addr & 0xFFFF) - 0xDFA0;
  if (offset >= 0x60) return 0;
  if (offset < sizeof id_text - 1) return static_cast<uint8_t>(id_text[offset]);
  switch (offset) {
    case 0x5D:
      return 0x15;
    case 0x5E:
      return static_cast<uint8_t>(id_text[0]);
    case 0x5F:
      toggle_byte = static_cast<uint8_t>(~toggle_byte);
      return toggle_byte;
    default:
      return 0;
  }
}
