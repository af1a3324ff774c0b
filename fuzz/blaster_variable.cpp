// Reads arbitrary bytes as the BLASTER variable and detects the card at
// 220h: every setting it leaves is a port, IRQ or DMA channel in range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/blaster.h"
#include "platform/sb_card.h"

namespace {

constexpr size_t VALUE_AT = sizeof "BLASTER=" - 1;
constexpr size_t MAX_VALUE = 65536;  // longer inputs are cut there

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool inserted = false;
  if (!inserted) {
    sb_card_insert({.port = 0x220, .irq = 5, .dma8 = 1, .dma16 = 5, .version = 0x405}, nullptr);
    inserted = true;
  }
  // One entry of our own, rewritten in place: setenv would keep every value
  // it was ever given, and the run would grow until it ran out of memory.
  // The variable ends at the first zero byte, as setenv would take it.
  static char entry[sizeof "BLASTER=" + MAX_VALUE] = "BLASTER=";
  static bool put = false;
  const size_t length = size < MAX_VALUE ? size : MAX_VALUE;
  std::copy_n(data, length, entry + VALUE_AT);
  entry[VALUE_AT + length] = '\0';
  if (!put) {
    putenv(entry);
    put = true;
  }
  blaster_forget();
  int sixteen = 0;
  const int found = blaster_detect(&sixteen);
  if (blaster_port < 0 || blaster_port > 0xFFFF || blaster_irq_line < 0 || blaster_irq_line > 15) std::abort();
  if (found && (blaster_dma < 0 || blaster_dma > 7)) std::abort();
  return 0;
}
