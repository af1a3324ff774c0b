// The keyboard-buffer feeder: a ring of queued characters, stored into the
// Kernal's keyboard buffer through the processor's memory map.
#include "media/keybuf.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "media/machine_links.h"

namespace {

// Queues text in a ring and copies it to the C64's keyboard buffer in batches, each waiting until
// the C64's count is back at 0. keybuf_setup has to come first, because a min_clock of 0 refuses
// text and stops feeding.
constexpr int RING_SIZE = 16384;

keybuf_locations locations = {};
std::array<uint8_t, RING_SIZE> ring{};
int head = 0;    // the oldest queued character
int queued = 0;  // 0 .. RING_SIZE

bool enabled() { return locations.min_clock != 0; }

}  // namespace

void keybuf_setup(const keybuf_locations &where) { locations = where; }

int keybuf_queue_text(const char *text) {
  if (!enabled() || text == nullptr) return -1;
  const size_t length = std::strlen(text);
  // All or nothing: text that doesn't fit leaves the ring untouched.
  if (length > static_cast<size_t>(RING_SIZE - queued)) return -1;
  // With head 16380 and 10 queued, the first character lands at index 6.
  for (size_t i = 0; i < length; i++)
    ring[(head + queued + static_cast<int>(i)) % RING_SIZE] = static_cast<uint8_t>(text[i]);
  queued += static_cast<int>(length);
  keybuf_pump();
  return 0;
}

void keybuf_pump() {
  if (!enabled() || queued == 0 || *media_machine.clock < locations.min_clock || !keybuf_c64_idle()) return;
  const int n = std::min(queued, locations.buffer_size);
  for (int i = 0; i < n; i++) {
    media_machine.cpu_write(static_cast<uint16_t>(locations.buffer_address + i), ring[head]);
    head = (head + 1) % RING_SIZE;
  }
  // This count holds off further batches until the C64 has emptied its buffer.
  media_machine.cpu_write(locations.count_address, static_cast<uint8_t>(n));
  queued -= n;
}

bool keybuf_c64_idle() { return media_machine.cpu_read(locations.count_address) == 0; }

void keybuf_clear() {
  head = 0;
  queued = 0;
}
