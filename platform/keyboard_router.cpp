// The keyboard router: the ring from the host's input thread and the three
// destinations of its bytes.
#include "platform/keyboard_router.h"

#include <array>
#include <atomic>

#include "platform/keyboard_c64.h"

namespace {

// An extended key is sent as this prefix and then its code. A release differs from the press only
// by bit 7 of the code byte.
constexpr uint8_t PREFIX_EXTENDED = 0xE0, RELEASE_BIT = 0x80;
constexpr uint8_t PAUSE_BYTES[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
constexpr int MAX_EVENT_BYTES = 6;

// The ring holds whole events, not single bytes, so a full ring drops a key's sequence as a unit
// and cannot leave half of one behind.
struct key_event_bytes {
  uint8_t bytes[MAX_EVENT_BYTES];
  uint8_t count;
  bool released;
};

// Single producer (push_key), single consumer (drain).
std::array<key_event_bytes, KEYBOARD_RING_EVENTS> ring{};
// Both counters run freely and are reduced modulo the ring size only for indexing. Head minus tail
// is the number of waiting events even after a wrap: head 2 and tail 4294967295 give 3. Equal
// counters mean an empty ring.
std::atomic<uint32_t> ring_head{0};  // written by the producer only
std::atomic<uint32_t> ring_tail{0};  // written by the consumer only

std::atomic<keyboard_mode> mode{keyboard_mode::emulation};

// The text and capture queues live on the emulation thread.
constexpr int TEXT_QUEUE_SIZE = 64;
// A ring whose write position is head plus count: with head 62 and count 5, the next code goes to
// slot 3. When full, it keeps the old codes and drops the new one.
struct int_queue {
  std::array<int, TEXT_QUEUE_SIZE> codes{};
  int head = 0, count = 0;
  void put(int code) {
    if (count == TEXT_QUEUE_SIZE) return;
    codes[(head + count++) % TEXT_QUEUE_SIZE] = code;
  }
  int take() {
    if (count == 0) return -1;
    const int code = codes[head];
    head = (head + 1) % TEXT_QUEUE_SIZE;
    count--;
    return code;
  }
};
int_queue text_queue, capture_queue;
set1_decoder text_decoder{};
bool text_shift[2] = {false, false};  // left, right

constexpr int BIOS_SCAN_CODE = 256;

// A text-screen key: its character on the US layout (letters in lower case
// unless shifted), else 256 + its make code.
void text_key(uint8_t byte) {
  int code = 0;
  bool down = false;
  if (!set1_decode(&text_decoder, byte, &code, &down)) return;
  if (code == KEYCODE_LEFT_SHIFT || code == KEYCODE_RIGHT_SHIFT) {
    // The two shift keys are tracked apart, so letting go of one while the other is held still
    // leaves the text shifted.
    text_shift[code == KEYCODE_RIGHT_SHIFT] = down;
    return;
  }
  if (!down) return;
  // A key without a character gets 0 here and is queued by its make code: a last byte of 0x3B
  // becomes 256 + 59 = 315.
  const char c = code < KEYCODE_NAMED ? keyboard_hotkey_char(code) : 0;
  const bool shifted = text_shift[0] || text_shift[1];
  if (c >= 'A' && c <= 'Z')
    text_queue.put(shifted ? c : c - 'A' + 'a');
  else if (c)
    text_queue.put(static_cast<unsigned char>(c));
  else
    text_queue.put(BIOS_SCAN_CODE + (byte & ~RELEASE_BIT));
}

void capture_key(uint8_t byte) {
  int code = 0;
  bool down = false;
  if (set1_decode(&text_decoder, byte, &code, &down) && down) capture_queue.put(code);
}

}  // namespace

void keyboard_router_push_key(uint16_t set1_code, bool released) {
  if (set1_code == 0) return;
  key_event_bytes e{};
  e.released = released;
  // Pause needs its own branch before the general one, which would cut 0x245 down to the plain
  // code 0x45.
  if (set1_code == SET1_PAUSE) {
    if (released) return;
    for (uint8_t b : PAUSE_BYTES) e.bytes[e.count++] = b;
  } else {
    if (set1_code & SET1_EXTENDED) e.bytes[e.count++] = PREFIX_EXTENDED;
    e.bytes[e.count++] = static_cast<uint8_t>((set1_code & 0x7F) | (released ? RELEASE_BIT : 0));
  }
  const uint32_t head = ring_head.load(std::memory_order_relaxed);
  if (head - ring_tail.load(std::memory_order_acquire) >= KEYBOARD_RING_EVENTS) return;
  ring[head % KEYBOARD_RING_EVENTS] = e;
  // The release store publishes the slot written just above. The consumer's acquire load of the
  // head therefore sees the complete event.
  ring_head.store(head + 1, std::memory_order_release);
}

void keyboard_router_drain() {
  uint32_t tail = ring_tail.load(std::memory_order_relaxed);
  bool pressed = false;
  while (tail != ring_head.load(std::memory_order_acquire)) {
    const key_event_bytes &e = ring[tail % KEYBOARD_RING_EVENTS];
    // With press A, release A and press B waiting, the first drain feeds only press A, and the
    // second feeds release A and press B.
    if (e.released && pressed) break;
    pressed = pressed || !e.released;
    for (int i = 0; i < e.count; i++) keyboard_router_feed(e.bytes[i]);
    tail++;
    // The tail moves only after the bytes are fed, because e refers to the slot itself and the
    // producer may refill the slot once the tail has passed it.
    ring_tail.store(tail, std::memory_order_release);
  }
}

void keyboard_router_feed(uint8_t byte) {
  switch (mode.load(std::memory_order_relaxed)) {
    case keyboard_mode::emulation: keyboard_irq(byte); break;
    case keyboard_mode::text: text_key(byte); break;
    case keyboard_mode::capture: capture_key(byte); break;
  }
}

void keyboard_router_set_mode(keyboard_mode m) {
  if (m == mode.load()) return;
  mode.store(m);
  // The text and capture modes share this decoder, so a half-received sequence must not carry over
  // into the new mode.
  text_decoder = {};
  text_shift[0] = text_shift[1] = false;
  if (m == keyboard_mode::emulation) keyboard_reinstall();
}

keyboard_mode keyboard_router_mode() { return mode.load(); }

int keyboard_text_read() { return text_queue.take(); }

int keyboard_capture_read() { return capture_queue.take(); }

void keyboard_router_clear() {
  ring_tail.store(ring_head.load(std::memory_order_acquire), std::memory_order_release);
  text_queue = {};
  capture_queue = {};
  text_decoder = {};
}
