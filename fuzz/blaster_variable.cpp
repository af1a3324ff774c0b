// Reads arbitrary bytes as the BLASTER variable and detects the card at
// 220h: every setting it leaves is a port, IRQ or DMA channel in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/blaster.h"
#include "platform/sb_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool inserted = false;
  if (!inserted) {
    sb_card_insert({.port = 0x220, .irq = 5, .dma8 = 1, .dma16 = 5, .version = 0x405}, nullptr);
    inserted = true;
  }
  const std::string text(reinterpret_cast<const char *>(data), size);
  setenv("BLASTER", text.c_str(), 1);
  blaster_forget();
  int sixteen = 0;
  const int found = blaster_detect(&sixteen);
  if (blaster_port < 0 || blaster_port > 0xFFFF || blaster_irq_line < 0 || blaster_irq_line > 15) std::abort();
  if (found && (blaster_dma < 0 || blaster_dma > 7)) std::abort();
  return 0;
}
