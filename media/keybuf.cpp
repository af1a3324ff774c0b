// The keyboard-buffer feeder's set-up. Feeding text comes with autostart,
// its only user; until then the locations are only kept.
#include "media/keybuf.h"

namespace {

struct keybuf_locations {
  uint16_t buffer_address, count_address;
  int buffer_size;
  uint32_t min_clock;
};
keybuf_locations locations = {};

}  // namespace

void keybuf_setup(uint16_t buffer_address, uint16_t count_address, int buffer_size,
                  uint32_t min_clock) {
  locations = {buffer_address, count_address, buffer_size, min_clock};
}
